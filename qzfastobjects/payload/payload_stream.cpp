#include "qzfastobjects/payload/payload_stream.hpp"

#include <algorithm>
#include <cstring>

#include "qzfastobjects/container/parse_header.hpp"
#include "qzfastobjects/payload/decode_body.hpp"
#include "qzfastobjects/payload/internal_fault.hpp"
#include "qzfastobjects/payload/limits.hpp"

namespace qzfastobjects::payload {

using common::Unexpected;

namespace {

Unexpected<PayloadError> wire_failure(WireError error) { return Unexpected(PayloadError::wire(error)); }

Unexpected<PayloadError> probe_cap_exceeded() {
    return wire_failure(WireError::invalid("container header exceeds probe cap"));
}

Chunk pop_front(StreamFields& fields) {
    Chunk chunk = std::move(fields.queue.front());
    fields.queue.pop_front();
    fields.buffered -= chunk->size();
    fields.taken = true;
    return chunk;
}

}  // namespace

PayloadStream::PayloadStream(std::shared_ptr<const Payload> payload, std::uint64_t chunk_size, bool decode)
    : decode_(decode), chunk_size_(clamp_chunk_size(chunk_size)) {
    if (const auto* shared = payload->stream_state()) {
        source_ = *shared;
        return;
    }
    start_in_memory(std::move(payload));
}

// The bytes the body lends are handed out from where the body holds them (the stream keeps
// the body alive); a container is encoded once, here.
void PayloadStream::start_in_memory(std::shared_ptr<const Payload> payload) {
    ended_ = claimed_ = header_parsed_ = frame_complete_ = true;
    auto wire = payload->eager()->to_wire();
    if (!wire) {
        pending_error_ = PayloadError::wire(wire.error());
        return;
    }
    if (wire->bytes().empty()) return;
    Piece whole{std::move(payload), wire->bytes()};
    if (!wire->is_lent()) {
        const auto bytes = std::make_shared<const Bytes>(std::move(*wire).take());
        whole = Piece{bytes, *bytes};
    }
    if (decode_) {
        if (auto started = start_decoded_in_memory(std::move(whole)); !started) pending_error_ = started.error();
        return;
    }
    raw_len_ = whole.rest.size();
    raw_q_.push_back(std::move(whole));
}

Result<void, PayloadError> PayloadStream::start_decoded_in_memory(Piece container) {
    if (container.rest.size() == 1) return wire_failure(WireError::truncated());
    const auto header = container::parse_header(container.rest);
    if (!header) return wire_failure(header.error());
    container.rest = container.rest.subspan(std::min<std::size_t>(header->header_len, container.rest.size()));
    compressed_ = header->compression().on != 0;
    if (compressed_) {
        if (auto decodable = check_decodable(header->compression()); !decodable) return wire_failure(decodable.error());
        decoder_ = compress::ZstdStreamDecoder::create();
        if (!decoder_) return Unexpected(corrupt_frames());
        frame_complete_ = false;
    }
    input_ = std::move(container);
    return {};
}

PayloadError PayloadStream::corrupt_frames() const {
    if (!source_) return PayloadError::wire(WireError::invalid("zstd decompression failed"));
    return PayloadError::wire(WireError::invalid("zstd stream decompression failed"));
}

PayloadError PayloadStream::cut_inside_frame() const {
    if (!source_) return PayloadError::wire(WireError::invalid("zstd decompression failed"));
    return PayloadError::stream_ended();
}

// The vector road runs the room road in a room of its own, made on the first poll and kept
// until the end, and copies each chunk out of it.
ChunkPoll PayloadStream::poll_chunk(PollContext& context) {
    if (!decode_) return poll_raw(nullptr);
    if (!own_room_ && !done_) own_room_ = std::make_unique_for_overwrite<std::uint8_t[]>(chunk_size_);
    ChunkRoom room{own_room_.get(), own_filled_};
    ChunkPoll poll = poll_chunk_into(context, room);
    own_filled_ = poll.kind == ChunkPoll::Kind::Pending ? room.filled : 0;
    if (poll.kind == ChunkPoll::Kind::Chunk) poll.chunk.assign(room.data, room.data + room.filled);
    if (done_) own_room_.reset();
    return poll;
}

ChunkPoll PayloadStream::poll_chunk_into(PollContext&, ChunkRoom& room) {
    if (decode_) return poll_decoded(room);
    // A raw chunk's size is known before it is placed: the room takes it whole.
    const auto into_room = [](void* state, std::size_t n) {
        auto& target = *static_cast<ChunkRoom*>(state);
        target.filled = n;
        return target.data;
    };
    const ChunkPlacer placer{&room, into_room};
    return poll_raw(&placer);
}

ChunkPoll PayloadStream::poll_chunk_placed(PollContext& context, const ChunkPlacer& placer) {
    return decode_ ? poll_chunk(context) : poll_raw(&placer);
}

std::optional<ChunkPoll> PayloadStream::settled() {
    if (pending_error_) {
        const PayloadError error = *pending_error_;
        pending_error_.reset();
        return fail(error);
    }
    if (done_) return ChunkPoll::end();
    return std::nullopt;
}

// A failed source is reported at once: bytes held back from it are never handed out.
ChunkPoll PayloadStream::poll_raw(const ChunkPlacer* placer) {
    if (auto settled_poll = settled()) return *settled_poll;
    if (source_ && !ended_ && !failed_) {
        if (auto moved = pull_raw(); !moved) return fail(moved.error());
    }
    if (failed_) return fail(PayloadError::stream_ended());
    return next_raw(placer);
}

ChunkPoll PayloadStream::poll_decoded(ChunkRoom& room) {
    if (auto settled_poll = settled()) return *settled_poll;
    const auto moved = source_ && !ended_ && !failed_ ? pull_decoded(room) : fill(room);
    if (!moved) return fail(moved.error());
    if (failed_) return fail(PayloadError::stream_ended());
    return next_decoded(room);
}

// Terminal: nothing held is needed any more, the decoder's window least of all.
void PayloadStream::release_buffers() {
    raw_q_.clear();
    raw_len_ = 0;
    input_ = Piece{};
    probe_ = Bytes();
    decoder_.reset();
}

ChunkPoll PayloadStream::fail(PayloadError error) {
    done_ = true;
    release_buffers();
    return ChunkPoll::failure(error);
}

ChunkPoll PayloadStream::finish() {
    done_ = true;
    release_buffers();
    return ChunkPoll::end();
}

Result<void, PayloadError> PayloadStream::claim(StateLock& lock) {
    if (claimed_) return {};
    if (lock.fields().consumed) return Unexpected(PayloadError::already_consumed());
    lock.fields().consumed = true;
    claimed_ = true;
    return {};
}

// With more queued, only a failure is taken from the state: an end is noticed by the poll
// that finds the queue empty.
void PayloadStream::note_state(std::uint8_t state, bool queue_empty) {
    if (is_failed(state)) failed_ = true;
    else if (queue_empty && state == static_cast<std::uint8_t>(SourceState::Ended)) ended_ = true;
}

Result<void, PayloadError> PayloadStream::pull_raw() {
    StateLock lock(*source_);
    if (lock.poisoned()) return Unexpected(PayloadError::stream_ended());
    QZ_TRY(claim(lock));
    StreamFields& fields = lock.fields();
    while (raw_len_ < chunk_size_ && !fields.queue.empty()) {
        Chunk chunk = pop_front(fields);
        raw_len_ += chunk->size();
        const ByteSpan bytes = *chunk;
        raw_q_.push_back(Piece{std::move(chunk), bytes});
    }
    note_state(fields.state, fields.queue.empty());
    return {};
}

// One chunk at a time leaves the queue; parsing and decoding run with the mutex released,
// so the producer never waits behind decompression.
Result<void, PayloadError> PayloadStream::pull_decoded(ChunkRoom& room) {
    QZ_TRY(fill(room));
    for (;;) {
        Chunk chunk;
        {
            StateLock lock(*source_);
            if (lock.poisoned()) return Unexpected(PayloadError::stream_ended());
            QZ_TRY(claim(lock));
            StreamFields& fields = lock.fields();
            if (full(room) || fields.queue.empty()) {
                note_state(fields.state, fields.queue.empty());
                return {};
            }
            chunk = pop_front(fields);
        }
        QZ_TRY(take_decoded(std::move(chunk), room));
    }
}

// Before the header is known, bytes gather in the probe; a chunk that holds a whole header
// by itself is read in place.
Result<void, PayloadError> PayloadStream::take_decoded(Chunk chunk, ChunkRoom& room) {
    if (header_parsed_) {
        const ByteSpan bytes = *chunk;
        input_ = Piece{std::move(chunk), bytes};
        return fill(room);
    }
    Piece gathered{chunk, *chunk};
    if (!probe_.empty()) {
        common::append(probe_, *chunk);
        gathered = Piece{nullptr, probe_};
    }
    const auto keep_gathering = [&]() -> Result<void, PayloadError> {
        if (probe_.empty()) common::append(probe_, *chunk);
        return {};
    };
    if (gathered.rest.size() < 2) return keep_gathering();
    const auto header = container::parse_header(gathered.rest);
    if (!header) {
        if (header.error().kind() != WireError::Kind::Truncated) return wire_failure(header.error());
        if (gathered.rest.size() > kProbeCap) return probe_cap_exceeded();
        return keep_gathering();
    }
    if (!gathered.owner) {
        const auto owned = std::make_shared<const Bytes>(std::move(probe_));
        probe_ = Bytes();
        gathered = Piece{owned, *owned};
    }
    gathered.rest = gathered.rest.subspan(header->header_len);
    return start_payload(std::move(gathered), *header, room);
}

// A header longer than the probe cap is refused even when it arrived whole in one chunk,
// so that the answer never depends on how the producer cut the body.
Result<void, PayloadError> PayloadStream::start_payload(Piece after_header, const container::ContainerHeader& header,
                                                        ChunkRoom& room) {
    if (header.header_len > kProbeCap) return probe_cap_exceeded();
    header_parsed_ = true;
    compressed_ = header.compression().on != 0;
    if (compressed_) {
        if (auto decodable = check_decodable(header.compression()); !decodable) return wire_failure(decodable.error());
        decoder_ = compress::ZstdStreamDecoder::create();
        if (!decoder_) return wire_failure(WireError::invalid("zstd stream decoder init failed"));
    }
    input_ = std::move(after_header);
    return fill(room);
}

// Decodes no further than the next chunk needs, straight into the room: beside the decoder's
// history (a frame's window, 8 MiB at most) nothing decoded is held but the room's bytes,
// however much a small input expands, and how the input was cut changes nothing.
Result<void, PayloadError> PayloadStream::fill(ChunkRoom& room) {
    while (!full(room)) {
        const std::uint64_t left = chunk_size_ - room.filled;
        std::uint8_t* const at = room.data + room.filled;
        if (!decoder_) {
            if (input_.rest.empty()) break;
            const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, input_.rest.size()));
            std::memcpy(at, input_.rest.data(), n);
            room.filled += n;
            input_.rest = input_.rest.subspan(n);
            continue;
        }
        if (input_.rest.empty() && !decoder_may_hold_) break;
        const std::size_t block = static_cast<std::size_t>(std::min<std::uint64_t>(left, kDecodeBlock));
        const auto step = decoder_->step(input_.rest, std::span(at, block));
        if (!step) return Unexpected(corrupt_frames());
        room.filled += step->produced;
        input_.rest = input_.rest.subspan(step->consumed);
        // A whole in-memory body may not decode to more than a whole decode would give.
        decoded_total_ += step->produced;
        if (!source_ && decoded_total_ > compress::kMaxStreamOutput)
            return wire_failure(WireError::invalid("zstd stream output exceeds limit"));
        if (step->produced == 0 && step->consumed == 0) {
            // Nothing more comes out without more input; input left over would never go in.
            // Such a call leaves frame_complete alone: after a frame that ended exactly on a
            // block edge, it only shows the library waiting for a next frame.
            decoder_may_hold_ = false;
            if (!input_.rest.empty()) return Unexpected(corrupt_frames());
            break;
        }
        frame_complete_ = decoder_->frame_complete();
        decoder_may_hold_ = step->produced == block;
    }
    if (input_.rest.empty()) input_.owner.reset();
    return {};
}

// With the source ended and its input used up, a decoder that has nothing left to hand out
// (its last call filled less than it was given, or every frame it began is finished and
// handed out) can only hold memory: it goes before the chunk that emptied it is handed out.
void PayloadStream::release_spent_decoder() {
    if (!decoder_ || !ended_ || !input_.rest.empty() || (decoder_may_hold_ && !frame_complete_)) return;
    decoder_.reset();
    decoder_may_hold_ = false;
}

// A room left short is the last chunk: the room is only ever left short with the input used
// up and the decoder drained, and with the source ended nothing can follow.
ChunkPoll PayloadStream::next_decoded(ChunkRoom& room) {
    release_spent_decoder();
    if (full(room)) return ChunkPoll::of({});
    if (!ended_) return ChunkPoll::pending();
    if (compressed_ && !frame_complete_) return fail(cut_inside_frame());
    if (room.filled != 0) {
        done_ = true;
        release_buffers();
        return ChunkPoll::of({});
    }
    if (!header_parsed_ && !probe_.empty()) return fail(PayloadError::stream_ended());  // cut inside the header
    return finish();
}

// A piece longer than needed is split, its tail staying queued uncopied.
template <class Take>
void PayloadStream::cut_raw(std::uint64_t n, Take&& take) {
    std::uint64_t wanted = n;
    while (wanted != 0) {
        if (raw_q_.empty()) throw InternalFault("raw_len > 0 ⇒ raw_q непуст");
        Piece& front = raw_q_.front();
        if (front.rest.size() > wanted) {
            take(front.rest.first(wanted));
            front.rest = front.rest.subspan(wanted);
            break;
        }
        take(front.rest);
        wanted -= front.rest.size();
        raw_q_.pop_front();
    }
    raw_len_ -= n;
}

ChunkPoll PayloadStream::next_raw(const ChunkPlacer* placer) {
    std::uint64_t n = chunk_size_;
    if (raw_len_ < chunk_size_) {
        if (!ended_) return ChunkPoll::pending();
        if (raw_len_ == 0) return finish();
        n = raw_len_;
    }
    if (placer != nullptr) {
        std::uint8_t* room = placer->place(placer->state, static_cast<std::size_t>(n));
        if (room == nullptr) return ChunkPoll::pending();
        cut_raw(n, [&room](ByteSpan piece) {
            std::memcpy(room, piece.data(), piece.size());
            room += piece.size();
        });
        return ChunkPoll::of(Bytes());
    }
    Bytes out;
    out.reserve(n);
    cut_raw(n, [&out](ByteSpan piece) { common::append(out, piece); });
    return ChunkPoll::of(std::move(out));
}

}  // namespace qzfastobjects::payload
