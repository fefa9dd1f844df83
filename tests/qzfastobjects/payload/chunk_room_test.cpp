// The room road of a chunk stream (poll_chunk_into): chunks made in memory the caller owns,
// a room that waits with part of a chunk in it while the source is open (and may move
// meanwhile), the last shorter chunk made once the decoder is gone, errors after partial
// output, and the same chunks as the vector road (poll_chunk) for every body.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qzfastobjects/compress/compress_body.hpp"
#include "qzfastobjects/payload/payload_stream.hpp"
#include "qzfastobjects/payload/producer.hpp"
#include "tests/qzfastobjects/compress/zstd_frames.hpp"
#include "tests/qzfastobjects/payload/payload_test_support.hpp"

namespace {

using namespace qzfastobjects;
using namespace qzfastobjects::payload;
using namespace qzfastobjects::payload::testing;
using body::TempDataObject;
using compress::testing::add_block;
using compress::testing::add_raw_block;
using compress::testing::add_rle_block;
using compress::testing::BlockType;
using compress::testing::frame_header;
using Kind = ChunkPoll::Kind;

constexpr unsigned long long kMaxChunk = 16ull << 20;
const Bytes kPlainStp = hex("00 02 00 00");  // STP, version 0, compression off
const Bytes kZstdStp = hex("00 02 00 80");   // the same with zstd on

Bytes repeated(std::size_t n, char c) { return Bytes(n, static_cast<std::uint8_t>(c)); }

// A frame without a declared size and of a 128 KiB window: one raw block of `n` bytes of
// `c`, last or not.
Bytes raw_frame_start(std::size_t n, char c, bool last) {
    Bytes frame = frame_header(std::nullopt, 17);
    add_raw_block(frame, std::string(n, c), last);
    return frame;
}

// A block of the reserved type: corrupt wherever it comes.
void add_reserved_block(Bytes& frame) { add_block(frame, static_cast<BlockType>(3), 1, hex("00"), true); }

struct Body {
    const char* why;
    Bytes wire;
    Bytes payload;  // what a decoded stream yields; empty for a body that fails
};

std::vector<Body> bodies() {
    const Bytes text = pattern(100'000, 11);
    const Bytes more = pattern(5'000, 12);
    Bytes two_frames = stp_body(text, kZstd);
    EXPECT_TRUE(compress::compress_body(kZstd, more, two_frames).has_value());
    Bytes spelled = cat({kZstdStp, frame_header(std::nullopt, 17)});
    add_raw_block(spelled, "abc", false);
    add_rle_block(spelled, 'r', 100'000, false);
    add_raw_block(spelled, "xyz", true);
    Bytes twenty_mib = cat({kZstdStp, frame_header(std::nullopt, 23)});
    for (int i = 0; i < 160; ++i) add_rle_block(twenty_mib, 'z', std::size_t{1} << 17, i == 159);
    Bytes broken = cat({kZstdStp, raw_frame_start(70'000, 'x', false)});
    add_reserved_block(broken);
    const Bytes compressed = stp_body(text, kZstd);
    return {
        {"plain", stp_body(text), text},
        {"zstd", compressed, text},
        {"two zstd frames", two_frames, cat({text, more})},
        {"raw, RLE and raw blocks", spelled, cat({hex("61 62 63"), repeated(100'000, 'r'), hex("78 79 7A")})},
        {"20 MiB of RLE blocks", twenty_mib, repeated(std::size_t{20} << 20, 'z')},
        {"a reserved block after 70000 bytes", broken, {}},
        {"cut inside its frame", Bytes(compressed.begin(), compressed.end() - 10), {}},
    };
}

// Both roads, for each body held in memory and streamed in several cuts, raw and decoded, at
// chunk sizes from 1 to the largest: the same chunks and the same outcome.
TEST(ChunkRoom, BothRoadsGiveTheSameChunks) {
    for (const Body& body : bodies()) {
        for (const std::uint64_t size : {1ull, 7ull, 4096ull, 65536ull, kMaxChunk}) {
            if (size < 4096 && body.wire.size() + body.payload.size() > 200'000) continue;  // polls without news
            for (const bool decode : {false, true}) {
                const auto both = [&](const auto& run, const std::string& where) {
                    SCOPED_TRACE(std::string(body.why) + (decode ? ", decoded, " : ", raw, ") + where + ", chunk " +
                                 std::to_string(size));
                    const Drained vector = run(Road::Vector);
                    const Drained room = run(Road::Room);
                    EXPECT_EQ(room.outcome(), vector.outcome());
                    EXPECT_TRUE(room.chunks == vector.chunks);
                    EXPECT_TRUE(vector.cut_at(size));
                    const bool fails = decode && body.payload.empty();
                    EXPECT_EQ(vector.outcome() == "end", !fails);
                    if (!fails) {
                        EXPECT_TRUE(vector.joined() == (decode ? body.payload : body.wire));
                    }
                };
                both([&](Road road) {
                    PayloadStream stream(TempDataObject::raw(body.wire), size, decode);
                    return drain(stream, road);
                }, "in memory");
                for (const auto& sizes : {std::vector<std::size_t>{0}, std::vector<std::size_t>{1, 700, 3, 40000}})
                    both([&](Road road) { return feed_and_drain(cut(body.wire, sizes), size, decode, road); },
                         "cut " + std::to_string(sizes[0]));
            }
        }
    }
}

// A consumer that must wait keeps what was decoded in its room: the stream holds none of
// it, and goes on from there once more bytes come, wherever the room has moved meanwhile.
TEST(ChunkRoom, PendingRoomKeepsPartOfAChunk) {
    const Bytes frame_a = raw_frame_start(30'000, 'a', false);
    Bytes block_b;
    add_raw_block(block_b, std::string(50'000, 'b'), true);
    const struct Case {
        const char* why;
        Bytes first, rest;
    } cases[] = {
        {"plain", cat({kPlainStp, repeated(30'000, 'a')}), repeated(50'000, 'b')},
        {"zstd", cat({kZstdStp, frame_a}), block_b},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        PayloadProducer producer;
        PayloadStream stream(producer.payload(), 65536, true);
        RoomConsumer rooms(stream);
        ASSERT_TRUE(producer.push(c.first).has_value());
        EXPECT_EQ(rooms.poll().kind, Kind::Pending);
        EXPECT_EQ(rooms.filled(), 30'000u);
        EXPECT_EQ(rooms.poll().kind, Kind::Pending);  // asked again with nothing new: still waits
        EXPECT_EQ(rooms.filled(), 30'000u);
        ASSERT_TRUE(producer.push(c.rest).has_value());
        const ChunkPoll whole = rooms.poll();
        ASSERT_EQ(whole.kind, Kind::Chunk);
        EXPECT_TRUE(whole.chunk == cat({repeated(30'000, 'a'), repeated(35'536, 'b')}));
        EXPECT_EQ(rooms.poll().kind, Kind::Pending);  // the tail waits for the end
        ASSERT_TRUE(producer.finish().has_value());
        const ChunkPoll last = rooms.poll();
        ASSERT_EQ(last.kind, Kind::Chunk);
        EXPECT_TRUE(last.chunk == repeated(14'464, 'b'));
        EXPECT_TRUE(stream.finished());
        EXPECT_EQ(rooms.poll().kind, Kind::End);
    }
}

// A source that fails while the room holds part of a chunk: those bytes are never a chunk,
// and the stream lets its decoder go.
TEST(ChunkRoom, FailureWhileTheRoomWaits) {
    PayloadProducer producer;
    PayloadStream stream(producer.payload(), 65536, true);
    RoomConsumer rooms(stream);
    ASSERT_TRUE(producer.push(cat({kZstdStp, raw_frame_start(30'000, 'a', false)})).has_value());
    EXPECT_EQ(rooms.poll().kind, Kind::Pending);
    EXPECT_TRUE(stream.holds_decoder());
    ASSERT_TRUE(producer.fail().has_value());
    const ChunkPoll failed = rooms.poll();
    ASSERT_EQ(failed.kind, Kind::Error);
    EXPECT_EQ(failed.error.message(), "payload stream ended before completion");
    EXPECT_FALSE(stream.holds_decoder());
    EXPECT_EQ(rooms.poll().kind, Kind::End);
}

// The window is gone before the last chunk is handed out (a binding copies a shorter one),
// whole or shorter, and after an error; it stays while more may come out of it.
TEST(ChunkRoom, TheDecoderGoesOnceNothingMoreCanComeOut) {
    for (const std::size_t size : {100'000u, 131'072u}) {
        Bytes rle = cat({kZstdStp, frame_header(std::nullopt, 23)});
        add_rle_block(rle, 'r', size, true);
        PayloadProducer producer;
        ASSERT_TRUE(producer.push(rle).has_value());
        ASSERT_TRUE(producer.finish().has_value());
        for (const Payload& body : {Payload(TempDataObject::raw(rle)), producer.payload()}) {
            SCOPED_TRACE((body.is_stream() ? "streamed, " : "in memory, ") + std::to_string(size));
            PayloadStream stream(body, 65536, true);
            RoomConsumer rooms(stream);
            EXPECT_EQ(rooms.poll().kind, Kind::Chunk);
            EXPECT_TRUE(stream.holds_decoder());
            const ChunkPoll last = rooms.poll();
            ASSERT_EQ(last.kind, Kind::Chunk);
            EXPECT_EQ(last.chunk.size(), size - 65'536u);
            EXPECT_FALSE(stream.holds_decoder());
            EXPECT_EQ(rooms.poll().kind, Kind::End);
        }
    }
    Bytes broken = cat({kZstdStp, raw_frame_start(70'000, 'x', false)});
    add_reserved_block(broken);
    for (const bool streamed : {false, true}) {
        SCOPED_TRACE(streamed ? "streamed" : "in memory");
        PayloadProducer failing;
        if (streamed) {
            ASSERT_TRUE(failing.push(broken).has_value());
            ASSERT_TRUE(failing.finish().has_value());
        }
        PayloadStream stream(streamed ? failing.payload() : Payload(TempDataObject::raw(broken)), 65536, true);
        RoomConsumer rooms(stream);
        const ChunkPoll first = rooms.poll();
        ASSERT_EQ(first.kind, Kind::Chunk);
        EXPECT_TRUE(first.chunk == repeated(65'536, 'x'));
        const ChunkPoll failed = rooms.poll();
        ASSERT_EQ(failed.kind, Kind::Error);
        EXPECT_EQ(failed.error.message(), std::string("payload wire error: invalid wire data: ") +
                                              (streamed ? "zstd stream decompression failed" : "zstd decompression failed"));
        EXPECT_FALSE(stream.holds_decoder());
        EXPECT_EQ(rooms.poll().kind, Kind::End);
    }
}

}  // namespace
