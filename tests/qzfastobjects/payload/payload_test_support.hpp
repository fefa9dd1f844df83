#pragma once
// Builders and drivers for the payload tests: container bodies spelled from a header and a
// payload, a producer fed in given cuts, and a consumer that polls until it must stop, on
// either road a chunk can take.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "qzfastobjects/compress/compress_body.hpp"
#include "qzfastobjects/container/write_header.hpp"
#include "qzfastobjects/payload/payload_stream.hpp"
#include "qzfastobjects/payload/producer.hpp"
#include "tests/qzfastobjects/support/hex.hpp"

namespace qzfastobjects::payload::testing {

using qzfastobjects::testing::cat;
using qzfastobjects::testing::hex;
using compress::CompressionInfo;

inline const CompressionInfo kZstd{1, 0, 0, 0};

// Bytes that compress somewhat but not to nothing: runs of a few values with noise.
inline Bytes pattern(std::size_t n, std::uint32_t seed = 1) {
    Bytes out(n);
    std::uint32_t x = seed * 2654435761u + 1;
    for (std::size_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        out[i] = static_cast<std::uint8_t>((i / 7) % 13 + ((x >> 28) == 0 ? (x >> 16) & 0xFF : 0));
    }
    return out;
}

// An STP container around `payload`, compressed with `compression` when it is on. The
// payload need not be MessagePack: streams never look inside it.
inline Bytes stp_body(const Bytes& payload, CompressionInfo compression = {}) {
    Bytes out;
    EXPECT_TRUE(container::write_stp_header({0, compression}, out).has_value());
    EXPECT_TRUE(compress::compress_body(compression, payload, out).has_value());
    return out;
}

// The body cut into pieces whose sizes cycle through `sizes` (0 stands for the rest).
inline std::vector<Bytes> cut(const Bytes& body, const std::vector<std::size_t>& sizes) {
    std::vector<Bytes> pieces;
    std::size_t at = 0;
    for (std::size_t i = 0; at < body.size(); ++i) {
        const std::size_t want = sizes[i % sizes.size()];
        const std::size_t n = want == 0 ? body.size() - at : std::min(want, body.size() - at);
        pieces.emplace_back(body.begin() + static_cast<std::ptrdiff_t>(at),
                            body.begin() + static_cast<std::ptrdiff_t>(at + n));
        at += n;
    }
    return pieces;
}

// What a consumer saw: the chunks, and the poll that stopped it.
struct Drained {
    std::vector<Bytes> chunks;
    ChunkPoll last;

    Bytes joined() const {
        Bytes all;
        for (const Bytes& chunk : chunks) common::append(all, chunk);
        return all;
    }
    std::string outcome() const {
        switch (last.kind) {
            case ChunkPoll::Kind::Chunk: return "chunk";
            case ChunkPoll::Kind::Error: return last.error.message();
            case ChunkPoll::Kind::End: return "end";
            case ChunkPoll::Kind::Pending: return "pending";
        }
        return "?";
    }
    // Every chunk but the last is exactly `size`, and none is empty.
    bool cut_at(std::uint64_t size) const {
        for (std::size_t i = 0; i < chunks.size(); ++i)
            if (chunks[i].empty() || (i + 1 < chunks.size() && chunks[i].size() != size)) return false;
        return chunks.empty() || chunks.back().size() <= size;
    }
};

// How a consumer takes its chunks: owned vectors (poll_chunk), or rooms of its own
// (poll_chunk_into).
enum class Road { Vector, Room };

// A consumer on the room road, as a binding is: a room of the chunk size for each chunk, kept
// with what it holds across pending polls but moved to new memory before each poll, as a
// caller's memory may be. Behind each room lie guard bytes that nothing may write; the room
// itself starts as the guard's pattern, so bytes claimed but never written show.
class RoomConsumer {
public:
    explicit RoomConsumer(PayloadStream& stream) : stream_(stream) {}

    ChunkPoll poll() {
        const std::size_t size = static_cast<std::size_t>(stream_.chunk_size());
        Bytes memory(size + kGuard, kPattern);
        std::copy_n(memory_.begin(), filled_, memory.begin());
        memory_ = std::move(memory);
        ChunkRoom room{memory_.data(), filled_};
        PollContext context;
        ChunkPoll poll = stream_.poll_chunk_into(context, room);
        EXPECT_TRUE(std::all_of(memory_.begin() + static_cast<std::ptrdiff_t>(size), memory_.end(),
                                [](std::uint8_t b) { return b == kPattern; }));
        EXPECT_LE(room.filled, size);
        switch (poll.kind) {
            case ChunkPoll::Kind::Chunk:
                EXPECT_TRUE(poll.chunk.empty());
                EXPECT_NE(room.filled, 0u);
                poll.chunk.assign(memory_.begin(), memory_.begin() + static_cast<std::ptrdiff_t>(room.filled));
                filled_ = 0;
                break;
            case ChunkPoll::Kind::Pending:
                EXPECT_LT(room.filled, size);
                filled_ = room.filled;
                break;
            case ChunkPoll::Kind::End:
                EXPECT_EQ(room.filled, filled_);  // the room is left unused
                filled_ = 0;
                break;
            case ChunkPoll::Kind::Error:  // what the room holds is no chunk
                filled_ = 0;
                break;
        }
        return poll;
    }
    // Bytes the room holds for the chunk being made.
    std::uint64_t filled() const { return filled_; }

private:
    static constexpr std::size_t kGuard = 64;
    static constexpr std::uint8_t kPattern = 0xA5;

    PayloadStream& stream_;
    Bytes memory_;
    std::uint64_t filled_ = 0;
};

// Polls by `road` until something other than a chunk comes back; keeps adding to `seen`.
// A room consumer given keeps its room across calls.
inline void drain_into(PayloadStream& stream, Drained& seen, RoomConsumer* rooms = nullptr) {
    PollContext context;
    for (;;) {
        ChunkPoll poll = rooms ? rooms->poll() : stream.poll_chunk(context);
        if (poll.kind != ChunkPoll::Kind::Chunk) {
            seen.last = std::move(poll);
            return;
        }
        seen.chunks.push_back(std::move(poll.chunk));
    }
}

inline Drained drain(PayloadStream& stream, Road road = Road::Vector) {
    Drained seen;
    RoomConsumer rooms(stream);
    drain_into(stream, seen, road == Road::Room ? &rooms : nullptr);
    return seen;
}

// Feeds `pieces` then ends the stream, polling the consumer after every push, as a
// consumer racing its producer would.
inline Drained feed_and_drain(const std::vector<Bytes>& pieces, std::uint64_t chunk_size, bool decode,
                              Road road = Road::Vector) {
    PayloadProducer producer;
    PayloadStream stream(producer.payload(), chunk_size, decode);
    RoomConsumer rooms(stream);
    RoomConsumer* by_room = road == Road::Room ? &rooms : nullptr;
    Drained seen;
    for (const Bytes& piece : pieces) {
        EXPECT_TRUE(producer.push(piece).has_value());
        drain_into(stream, seen, by_room);
        if (seen.last.kind != ChunkPoll::Kind::Pending) return seen;
    }
    EXPECT_TRUE(producer.finish().has_value());
    drain_into(stream, seen, by_room);
    return seen;
}

}  // namespace qzfastobjects::payload::testing
