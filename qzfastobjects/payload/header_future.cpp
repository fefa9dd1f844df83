/*
 * Resolves a body's container header without removing bytes from it. For an in-memory body,
 * probe_container_info encodes and parses it once, and poll hands that result over a single time.
 * For a stream, each poll copies up to kProbeCap queued bytes under the state lock and parses that
 * copy, so the queue stays whole for whichever consumer claims it later. A short read stays
 * pending while the source is open.
 */
#include "qzfastobjects/payload/header_future.hpp"

#include <algorithm>

#include "qzfastobjects/container/parse_header.hpp"
#include "qzfastobjects/payload/internal_fault.hpp"
#include "qzfastobjects/payload/limits.hpp"

namespace qzfastobjects::payload {

using common::Unexpected;

namespace {

using Resolved = Result<ContainerInfo, WireError>;

Resolved info_of(ByteSpan bytes) {
    const container::ContainerHeader header = QZ_TRY(container::parse_header(bytes));
    // The type code is the first two bytes, read big-endian; both callers pass at least two bytes.
    return ContainerInfo{static_cast<std::uint16_t>(common::get_be(bytes.data(), 2)), header.version(),
                         header.header_len, header.compression()};
}

Resolved probe_in_memory(const TempDataObject& body) {
    const body::WireBytes wire = QZ_TRY(body.to_wire());
    if (!wire.has_body()) return Unexpected(WireError::invalid("empty payload has no container header"));
    if (wire.bytes().size() < 2) return Unexpected(WireError::truncated());
    return info_of(wire.bytes());
}

HeaderResult passed_on(Resolved resolved) {
    if (!resolved) return Unexpected(PayloadError::wire(resolved.error()));
    return *resolved;
}

// The first bytes of the queue, up to the probe cap, and the source's state.
struct Peek {
    Bytes bytes;
    std::uint8_t state = 0;
    bool taken = false;
};

std::optional<Peek> peek(PayloadStreamState& shared) {
    StateLock lock(shared);
    if (lock.poisoned()) return std::nullopt;
    Peek seen;
    seen.state = lock.fields().state;
    seen.taken = lock.fields().taken;
    if (seen.taken) return seen;
    // The reserve is bounded by the cap, so a large backlog does not size the copy.
    seen.bytes.reserve(std::min<std::uint64_t>(lock.fields().buffered, kProbeCap));
    for (const Chunk& chunk : lock.fields().queue) {
        // With chunks of 40000 bytes, the first is copied whole, the second only 25536 bytes, and
        // room is then 0.
        const std::size_t room = kProbeCap - seen.bytes.size();
        if (room == 0) break;
        const std::size_t take = std::min(room, chunk->size());
        seen.bytes.insert(seen.bytes.end(), chunk->begin(), chunk->begin() + static_cast<std::ptrdiff_t>(take));
    }
    return seen;
}

HeaderPoll probe_stream(PayloadStreamState& shared) {
    const std::optional<Peek> seen = peek(shared);
    if (!seen) return passed_on(Unexpected(WireError::invalid("payload state mutex poisoned")));
    // The queue's front is mid-body once a chunk stream has taken from it.
    if (seen->taken) return HeaderResult(Unexpected(PayloadError::already_consumed()));
    const bool open = seen->state == static_cast<std::uint8_t>(SourceState::Open);
    if (seen->bytes.size() < 2) {
        if (open) return std::nullopt;
        return passed_on(Unexpected(WireError::truncated()));
    }
    Resolved info = info_of(seen->bytes);
    // A Truncated header from an open source may still be completed by later bytes, so the poll
    // stays pending. Any other error, or Truncated once the source has ended, is final.
    if (!info && info.error().kind() == WireError::Kind::Truncated && open) return std::nullopt;
    return passed_on(std::move(info));
}

}  // namespace

HeaderPoll PayloadHeaderFuture::poll(PollContext&) {
    if (auto* shared = std::get_if<std::shared_ptr<PayloadStreamState>>(&held_)) return probe_stream(**shared);
    auto* resolved = std::get_if<Resolved>(&held_);
    if (resolved == nullptr) throw InternalFault("PayloadHeaderFuture polled after completion");
    Resolved result = std::move(*resolved);
    // Marking Completed sends a second poll to the InternalFault.
    held_ = Completed{};
    return passed_on(std::move(result));
}

PayloadHeaderFuture probe_container_info(const Payload& payload) {
    if (const auto* shared = payload.stream_state()) return PayloadHeaderFuture(*shared);
    return PayloadHeaderFuture(probe_in_memory(*payload.eager()));
}

}  // namespace qzfastobjects::payload
