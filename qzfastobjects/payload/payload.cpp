/*
 * Turns a finished stream body into an in-memory one and lends the body for reading, unpacking and
 * sizing. into_tdo and unpacked both run take_stream_bytes first, so a stream that ended unclaimed
 * is read like an Eager body. A stream still running stays shared and reads as empty or null.
 */
#include "qzfastobjects/payload/payload.hpp"

namespace qzfastobjects::payload {

using common::Unexpected;

namespace {

// The whole queue as one buffer, or none when it is empty; the queue is left empty.
std::optional<Bytes> join_queue(StreamFields& fields) {
    std::optional<Bytes> joined;
    // A single chunk is copied directly. Several are appended into one buffer reserved from
    // buffered: chunks of 3 and 5 bytes give one 8-byte buffer.
    if (fields.queue.size() == 1) {
        joined.emplace(*fields.queue.front());
    } else if (!fields.queue.empty()) {
        joined.emplace();
        joined->reserve(fields.buffered);
        for (const Chunk& chunk : fields.queue) common::append(*joined, *chunk);
    }
    fields.queue.clear();
    fields.buffered = 0;
    return joined;
}

}  // namespace

void Payload::take_stream_bytes() {
    const Shared* state = stream_state();
    if (state == nullptr) return;
    std::optional<Bytes> joined;
    {
        StateLock lock(**state);
        StreamFields& fields = lock.fields();
        if (lock.poisoned() || fields.state != static_cast<std::uint8_t>(SourceState::Ended) || fields.consumed)
            return;
        // Setting consumed under the lock makes a later PayloadStream claim fail with
        // AlreadyConsumed, so the bytes are taken once.
        fields.consumed = true;
        joined = join_queue(fields);
    }
    // held_ is replaced only after the lock is released, with the joined bytes moved in.
    held_ = joined ? TempDataObject::raw(std::move(*joined)) : TempDataObject::empty();
}

TempDataObject Payload::into_tdo() && {
    take_stream_bytes();
    if (auto* body = std::get_if<TempDataObject>(&held_)) return std::move(*body);
    return TempDataObject::empty();
}

Result<const TempDataObject*, WireError> Payload::unpacked() {
    take_stream_bytes();
    auto* body = std::get_if<TempDataObject>(&held_);
    if (body == nullptr) return static_cast<const TempDataObject*>(nullptr);
    const bool held = QZ_TRY(body->unpack_in_place());
    return held ? body : nullptr;
}

void Payload::commit_unpacked(const TempDataObject& before, TempDataObject unpacked) {
    if (auto* body = std::get_if<TempDataObject>(&held_)) body->commit_unpacked(before, std::move(unpacked));
}

Result<std::optional<std::size_t>, WireError> wire_payload_size(const Payload& payload) {
    const TempDataObject* body = payload.eager();
    if (body == nullptr)
        return Unexpected(WireError::invalid("stream payload must be sent via serialize_header + streaming, not serialize()"));
    if (body->is_empty()) return std::optional<std::size_t>();
    return std::optional<std::size_t>(QZ_TRY(body->wire_parts()).size());
}

}  // namespace qzfastobjects::payload
