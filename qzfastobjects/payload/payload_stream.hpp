#pragma once
// A pull stream that hands a body out in chunks of one chosen size: raw (the container's
// wire bytes as carried) or decoded (header stripped, zstd undone). Chunk boundaries depend
// on the chunk size alone, never on how the producer cut the body.
//
// A poll is one step that never waits: it answers a chunk, an error, the end, or pending
// (more bytes are needed and the source is still open). Errors and the end are terminal.
// One stream has one consumer on one thread; only the source it reads is shared.
//
// What a decoded stream holds, besides the body it shares: the payload bytes taken from the
// source and not decoded yet (the rest of one queued chunk; in memory, the body's encoded
// bytes when they could not be lent), let go once used up; the header probe until the header
// parses (64 KiB at most); and its zstd decoder, whose history is one window-sized buffer at
// most (compress/zstd_stream_decoder.hpp), let go as soon as the stream has ended or failed
// and nothing more can come out of it. It holds no decoded bytes: the chunk being made is
// written straight into the caller's room (poll_chunk_into), and the chunk handed out is the
// caller's. Only poll_chunk, for callers that want vectors, keeps a room of its own.

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>

#include "qzfastobjects/common/bytes.hpp"
#include "qzfastobjects/common/result.hpp"
#include "qzfastobjects/compress/zstd_stream_decoder.hpp"
#include "qzfastobjects/container/header_records.hpp"
#include "qzfastobjects/payload/payload.hpp"
#include "qzfastobjects/payload/payload_error.hpp"
#include "qzfastobjects/payload/poll_context.hpp"
#include "qzfastobjects/payload/stream_state.hpp"

namespace qzfastobjects::payload {

struct ChunkPoll {
    enum class Kind : std::uint8_t { Chunk, Error, End, Pending };

    Kind kind = Kind::Pending;
    Bytes chunk;         // Kind::Chunk from poll_chunk; empty when the chunk was placed or went to a room
    PayloadError error;  // Kind::Error

    static ChunkPoll of(Bytes bytes) { return {Kind::Chunk, std::move(bytes), {}}; }
    static ChunkPoll failure(PayloadError error) { return {Kind::Error, {}, error}; }
    static ChunkPoll end() { return {Kind::End, {}, {}}; }
    static ChunkPoll pending() { return {Kind::Pending, {}, {}}; }
};

// Memory the caller owns where a chunk is made: room for the stream's chunk_size() bytes at
// `data`, of which the first `filled` are written.
struct ChunkRoom {
    std::uint8_t* data = nullptr;
    std::uint64_t filled = 0;
};

class PayloadStream {
public:
    // Never fails: an in-memory body is read where it is held (encoded here, once, when it
    // holds a container), and an error found before the first chunk is handed out by the
    // first poll. Decoded mode decodes no further ahead than the next chunk, so an error
    // in a compressed body's frames comes out of the poll that reaches it. The chunk size
    // is held within 1 and 16 MiB. The stream shares the body and keeps it alive; the body
    // must not change while the stream lives.
    PayloadStream(std::shared_ptr<const Payload> payload, std::uint64_t chunk_size, bool decode);
    // The stream takes the body.
    PayloadStream(Payload payload, std::uint64_t chunk_size, bool decode)
        : PayloadStream(std::make_shared<const Payload>(std::move(payload)), chunk_size, decode) {}

    // A chunk of its own: an owned vector.
    ChunkPoll poll_chunk(PollContext& context);

    // A chunk made in the caller's `room`, which starts empty (filled 0). Chunk: the room
    // holds a whole chunk, or the stream's last, shorter one (`filled` says how much).
    // Pending: the room keeps what was decoded so far, and must come back as it is, contents
    // and `filled`, on the next poll (the memory may move). End: the room is not used. Error:
    // nothing in the room is a chunk, whatever was written there. Decoded bytes are written
    // there as they come out of the decoder, an uncompressed payload is copied there from
    // the input, and a raw chunk is copied there whole.
    ChunkPoll poll_chunk_into(PollContext& context, ChunkRoom& room);

    // Where a chunk's bytes may go instead of a vector of their own: `place(state, n)`
    // returns room for n bytes (a new Python bytes object, say), or null to refuse.
    struct ChunkPlacer {
        void* state;
        std::uint8_t* (*place)(void* state, std::size_t n);
    };
    // poll_chunk, where a raw-mode chunk is copied straight into the room `placer` gives
    // (the chunk poll then carries an empty vector) and so is copied once. A refused room
    // takes nothing and answers pending. Decoded mode hands its chunks out as poll_chunk.
    ChunkPoll poll_chunk_placed(PollContext& context, const ChunkPlacer& placer);

    bool decoding() const { return decode_; }
    std::uint64_t chunk_size() const { return chunk_size_; }
    // Every later poll yields the end: no room is needed any more.
    bool finished() const { return done_ && !pending_error_; }
    // The stream still holds a zstd decoder (and with it a window's history).
    bool holds_decoder() const { return decoder_.has_value(); }

private:
    // A run of bytes still to be handed out, kept alive by whatever owns them (a queued
    // chunk, the in-memory body, the probe buffer).
    struct Piece {
        std::shared_ptr<const void> owner;
        ByteSpan rest;
    };

    void start_in_memory(std::shared_ptr<const Payload> payload);
    // Decoded mode over a whole in-memory container: the header checks of decode_body,
    // then the payload is decoded piece by piece as the polls need it.
    Result<void, PayloadError> start_decoded_in_memory(Piece container);
    // The errors of a body's zstd frames: an in-memory body reports them as the whole-body
    // decoder does, a streamed one in the stream's own terms.
    PayloadError corrupt_frames() const;
    PayloadError cut_inside_frame() const;
    // Under the source's mutex: claims the source on the first poll, then moves what the
    // mode needs; the end or a failure of the source is decided in the same hold that saw
    // the queue empty, so no chunk appended before it can be missed.
    Result<void, PayloadError> pull_raw();
    Result<void, PayloadError> claim(StateLock& lock);
    void note_state(std::uint8_t state, bool queue_empty);

    Result<void, PayloadError> pull_decoded(ChunkRoom& room);
    // Decoded mode, without the mutex: a chunk taken from the source goes to the header
    // probe until the header is known, then to the decoder.
    Result<void, PayloadError> take_decoded(Chunk chunk, ChunkRoom& room);
    Result<void, PayloadError> start_payload(Piece after_header, const container::ContainerHeader& header,
                                             ChunkRoom& room);
    // Decodes buffered input into the room until it holds a whole chunk or the input is used
    // up; the one place where decoded bytes are made.
    Result<void, PayloadError> fill(ChunkRoom& room);
    bool full(const ChunkRoom& room) const { return room.filled >= chunk_size_; }
    // Once the source has ended and the decoder has given all it had, it can only hold memory.
    void release_spent_decoder();

    ChunkPoll poll_decoded(ChunkRoom& room);
    ChunkPoll next_decoded(ChunkRoom& room);
    ChunkPoll poll_raw(const ChunkPlacer* placer);
    ChunkPoll next_raw(const ChunkPlacer* placer);
    // Hands n bytes off the front of raw_q to `take(ByteSpan)`, piece by piece.
    template <class Take>
    void cut_raw(std::uint64_t n, Take&& take);
    // The stored error of building, or the end: a poll that goes no further.
    std::optional<ChunkPoll> settled();
    ChunkPoll fail(PayloadError error);
    ChunkPoll finish();
    void release_buffers();

    bool decode_;
    std::uint64_t chunk_size_;
    std::shared_ptr<PayloadStreamState> source_;
    std::optional<PayloadError> pending_error_;

    std::deque<Piece> raw_q_;  // raw mode
    std::uint64_t raw_len_ = 0;

    // Decoded mode, poll_chunk only: the room its chunks are made in (chunk_size bytes, made
    // on its first poll and kept until the end), and how much of it is filled.
    std::unique_ptr<std::uint8_t[]> own_room_;
    std::uint64_t own_filled_ = 0;
    Piece input_;    // decoded mode: payload bytes not decoded yet
    Bytes probe_;    // decoded mode: bytes gathered until the header parses
    std::optional<compress::ZstdStreamDecoder> decoder_;
    bool decoder_may_hold_ = false;  // the last call filled its whole block: output may be waiting
    std::uint64_t decoded_total_ = 0;  // in memory: all the decoder has produced, capped like a whole decode

    bool ended_ = false;
    bool failed_ = false;
    bool claimed_ = false;
    bool done_ = false;
    bool header_parsed_ = false;
    bool compressed_ = false;
    bool frame_complete_ = false;
};

// The constructors by their roles.
inline PayloadStream payload_iter_new(Payload payload, std::uint64_t chunk_size, bool decode) {
    return PayloadStream(std::move(payload), chunk_size, decode);
}
inline PayloadStream payload_iter_new_raw(Payload payload, std::uint64_t chunk_size) {
    return PayloadStream(std::move(payload), chunk_size, false);
}
inline PayloadStream payload_iter_new_decoded(Payload payload, std::uint64_t chunk_size) {
    return PayloadStream(std::move(payload), chunk_size, true);
}

}  // namespace qzfastobjects::payload
