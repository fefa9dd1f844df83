// PayloadStream: chunks of one size out of in-memory and streamed bodies, raw and decoded,
// whatever the producer's cuts; the terminal errors and the second consumer.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "qzfastobjects/body/stp.hpp"
#include "qzfastobjects/container/write_header.hpp"
#include "qzfastobjects/payload/payload_stream.hpp"
#include "qzfastobjects/payload/producer.hpp"
#include "qzfastobjects/serialization/value.hpp"
#include "tests/qzfastobjects/payload/payload_test_support.hpp"

namespace {

using qzfastobjects::body::PackedValue;

using namespace qzfastobjects;
using namespace qzfastobjects::payload;
using namespace qzfastobjects::payload::testing;
using Kind = ChunkPoll::Kind;
using body::Stp;
using body::TempDataObject;

// Text of PayloadError::stream_ended. In these tests both a failed source and a decoded stream
// that stops mid-body produce it.
const std::string kStreamEnded = "payload stream ended before completion";

// Builds the full text of a wire invalid-data error, e.g. invalid("unsupported container type")
// gives "payload wire error: invalid wire data: unsupported container type".
std::string invalid(const char* reason) { return "payload wire error: invalid wire data: " + std::string(reason); }

// The chunk size is clamped to the range 1 to 16777216: 0 becomes 1, while 16777217 and the
// largest uint64 both become 16777216.
TEST(PayloadStream, ChunkSizeIsHeldWithinBounds) {
    const struct Case {
        std::uint64_t asked, held;
    } cases[] = {{0, 1}, {1, 1}, {65536, 65536}, {16777216, 16777216}, {16777217, 16777216}, {~0ull, 16777216}};
    for (const Case& c : cases) EXPECT_EQ(PayloadStream(Payload(), c.asked, false).chunk_size(), c.held) << c.asked;
}

// Ten raw bytes at chunk size 4 come out as 4, 4 and 2, header bytes included. Polling after End
// keeps giving End.
TEST(PayloadStream, InMemoryRawChunksThenEndForGood) {
    PayloadStream stream(TempDataObject::raw(hex("00 02 00 00 01 02 03 04 05 06")), 4, false);
    const Drained seen = drain(stream);
    ASSERT_EQ(seen.chunks.size(), 3u);
    EXPECT_EQ(seen.chunks[0], hex("00 02 00 00"));
    EXPECT_EQ(seen.chunks[1], hex("01 02 03 04"));
    EXPECT_EQ(seen.chunks[2], hex("05 06"));
    EXPECT_EQ(seen.outcome(), "end");
    PollContext context;
    EXPECT_EQ(stream.poll_chunk(context).kind, Kind::End);
}

// Raw chunks placed in a caller's room are the chunks poll_chunk gives; a refused room
// takes nothing.
TEST(PayloadStream, PlacedRawChunksMatchOwnedOnes) {
    // The placer callback gets the room state and the length needed. It refuses once by returning
    // nullptr when refuse_next is set, clearing the flag; otherwise it appends a zeroed buffer of
    // n bytes for the stream to fill.
    const Bytes body = stp_body(pattern(1000));
    struct Room {
        std::vector<Bytes> chunks;
        bool refuse_next = false;
        static std::uint8_t* place(void* state, std::size_t n) {
            auto& room = *static_cast<Room*>(state);
            if (std::exchange(room.refuse_next, false)) return nullptr;
            return room.chunks.emplace_back(n).data();
        }
    } room;
    PayloadStream stream(TempDataObject::raw(body), 300, false);
    const PayloadStream::ChunkPlacer placer{&room, &Room::place};
    PollContext context;
    room.refuse_next = true;
    // A refused room gives Pending, and the next poll retries with a room that accepts.
    EXPECT_EQ(stream.poll_chunk_placed(context, placer).kind, Kind::Pending);
    for (;;) {
        const ChunkPoll poll = stream.poll_chunk_placed(context, placer);
        if (poll.kind != Kind::Chunk) {
            EXPECT_EQ(poll.kind, Kind::End);
            break;
        }
        // A placed chunk's bytes go into the room, so the chunk inside ChunkPoll stays empty.
        EXPECT_TRUE(poll.chunk.empty());
    }
    PayloadStream owned(TempDataObject::raw(body), 300, false);
    // The rooms must hold exactly the chunks that an owned-mode drain of the same body gives, in
    // the same cuts.
    EXPECT_EQ(room.chunks, drain(owned).chunks);
}

// An empty Payload ends cleanly in decode mode too, although probe_container_info reports an empty
// body as an error.
TEST(PayloadStream, EmptyBodyEndsAtOnceInBothModes) {
    for (const bool decode : {false, true}) {
        PayloadStream stream(Payload(), 4, decode);
        EXPECT_EQ(drain(stream).outcome(), "end") << decode;
    }
}

// Decoding drops the container header and undoes zstd. The three value bytes at chunk size 2 come
// out as 2 + 1, the same with compression on or off.
TEST(PayloadStream, InMemoryDecodedStripsTheHeaderAndUndoesCompression) {
    const Bytes text = hex("A2 68 69");  // "hi"
    for (const auto& compression : {std::optional<CompressionInfo>(), std::optional<CompressionInfo>(kZstd)}) {
        Stp stp{PackedValue(serialization::Value(serialization::Str{"hi"})), 0, compression};
        PayloadStream stream(TempDataObject(stp), 2, true);
        const Drained seen = drain(stream);
        EXPECT_EQ(seen.joined(), text);
        EXPECT_TRUE(seen.cut_at(2));
        EXPECT_EQ(seen.outcome(), "end");
    }
}

// A body that cannot be encoded, or whose stored payload cannot be decoded, fails on the
// first poll and then ends.
TEST(PayloadStream, InMemoryBuildErrorsComeFirstThenEnd) {
    Bytes corrupt = hex("00 02 00 80 01 02 03");  // compression on, not a zstd frame
    const struct Case {
        const char* why;
        TempDataObject body;
        bool decode;
        std::string error;
    } cases[] = {
        {"unencodable value", Stp{PackedValue(serialization::Value(serialization::Timestamp{1'000'000'000, 0})), 0, {}}, false,
         "payload wire error: "},
        {"one raw byte, decoded", TempDataObject::raw(hex("00")), true, "payload wire error: truncated wire buffer"},
        {"unknown type, decoded", TempDataObject::raw(hex("00 09 00")), true, invalid("unsupported container type")},
        {"corrupt zstd, decoded", TempDataObject::raw(corrupt), true, invalid("zstd decompression failed")},
    };
    for (const Case& c : cases) {
        PayloadStream stream(c.body, 4, c.decode);
        PollContext context;
        const ChunkPoll first = stream.poll_chunk(context);
        ASSERT_EQ(first.kind, Kind::Error) << c.why;
        EXPECT_EQ(first.error.message().substr(0, c.error.size()), c.error) << c.why;
        EXPECT_EQ(stream.poll_chunk(context).kind, Kind::End) << c.why;
    }
    // Raw mode hands the same bytes out unchecked.
    PayloadStream raw(TempDataObject::raw(corrupt), 4, false);
    EXPECT_EQ(drain(raw).joined(), corrupt);
}

// The main property: for every producer cut and chunk size the consumer gets the same
// bytes in chunks of exactly the chunk size, in both modes, compressed or not.
TEST(PayloadStream, ChunksDoNotDependOnTheProducersCuts) {
    // A 100000-byte payload. The cut lists give the producer's piece sizes, including odd small
    // ones and pieces that straddle 65536.
    const Bytes payload = pattern(100'000);
    const struct Body {
        const char* why;
        Bytes wire;
    } bodies[] = {{"plain", stp_body(payload)}, {"zstd", stp_body(payload, kZstd)}};
    const std::vector<std::vector<std::size_t>> cuts = {{0}, {1}, {3, 1, 4, 1, 5, 9}, {1000}, {65536}, {70000, 2}};
    for (const Body& body : bodies) {
        for (const bool decode : {false, true}) {
            const Bytes& expected = decode ? payload : body.wire;
            // Chunk sizes run from 1 up to 1 MiB, which is larger than either whole body, so the
            // last size yields a single chunk.
            for (const std::uint64_t size : {1ull, 7ull, 4096ull, 65536ull, 1ull << 20}) {
                for (const auto& sizes : cuts) {
                    if (size == 1 && sizes.size() == 1 && sizes[0] == 1) continue;  // a million polls say nothing new
                    const Drained seen = feed_and_drain(cut(body.wire, sizes), size, decode);
                    SCOPED_TRACE(std::string(body.why) + (decode ? " decoded" : " raw") + " chunk " +
                                 std::to_string(size) + " cut " + std::to_string(sizes[0]));
                    EXPECT_EQ(seen.outcome(), "end");
                    EXPECT_TRUE(seen.cut_at(size));
                    // EXPECT_TRUE on == keeps gtest from printing both 100000-byte vectors when
                    // they differ.
                    EXPECT_TRUE(seen.joined() == expected);
                }
            }
        }
    }
}

// Decoded output that ends exactly on a decompression block or a chunk edge still ends a
// finished frame: the call that finds nothing more to flush must not undo that.
TEST(PayloadStream, DecodedOutputEndingOnABlockEdge) {
    // Payload sizes of one, two and three times 32768, with chunk sizes 32768, 65536 and 1 MiB,
    // make the decoded output end exactly on a chunk edge in several combinations.
    for (const std::size_t n : {32768u, 65536u, 98304u}) {
        const Bytes payload = pattern(n, 3);
        for (const std::uint64_t size : {32768ull, 65536ull, 1ull << 20}) {
            for (const auto& sizes : {std::vector<std::size_t>{0}, std::vector<std::size_t>{100}}) {
                const Drained seen = feed_and_drain(cut(stp_body(payload, kZstd), sizes), size, true);
                EXPECT_EQ(seen.outcome(), "end") << n << " " << size;
                EXPECT_TRUE(seen.joined() == payload) << n << " " << size;
            }
        }
    }
}

// A small input that expands a thousandfold, streamed in one piece or held in memory: the
// stream decodes only what each chunk needs, straight into the chunk's room, so it never
// writes past the chunk size (and the 1 GiB cap on held bytes cannot be reached by any cut
// of any body).
TEST(PayloadStream, DecodedBytesStayWithinOneChunksRoom) {
    // 64 MiB of zeros compresses to fewer than n / 1000 = 67108 bytes. At 65536 bytes per chunk, a
    // full decode takes 1024 chunks.
    const std::size_t n = std::size_t{64} << 20;
    constexpr std::uint64_t kChunk = 65536;
    const Bytes bomb = stp_body(Bytes(n, 0), kZstd);
    ASSERT_LT(bomb.size(), n / 1000);
    PayloadProducer producer;
    ASSERT_TRUE(producer.push(bomb).has_value());
    ASSERT_TRUE(producer.finish().has_value());
    for (const Payload& body : {producer.payload(), Payload(TempDataObject::raw(bomb))}) {
        PayloadStream stream(body, kChunk, true);
        // 65536 bytes of room followed by 64 guard bytes set to 0xA5. The filled part must be
        // zeros and the guard must stay 0xA5 after every poll.
        Bytes memory(kChunk + 64, 0xA5);  // the room, then bytes nothing may write
        PollContext context;
        std::size_t total = 0;
        for (;;) {
            ChunkRoom room{memory.data(), 0};
            const ChunkPoll poll = stream.poll_chunk_into(context, room);
            if (poll.kind != ChunkPoll::Kind::Chunk) {
                EXPECT_EQ(poll.kind, ChunkPoll::Kind::End);
                break;
            }
            ASSERT_TRUE(std::all_of(memory.begin(), memory.begin() + room.filled, [](std::uint8_t b) { return b == 0; }));
            ASSERT_TRUE(std::all_of(memory.begin() + kChunk, memory.end(), [](std::uint8_t b) { return b == 0xA5; }));
            total += room.filled;
        }
        EXPECT_EQ(total, n) << (body.is_stream() ? "streamed" : "in memory");
    }
}

// An in-memory body is decoded as it is read, so a fault deep in its frames comes out of
// the poll that reaches it, in the whole-body decoder's terms, after the chunks before it.
TEST(PayloadStream, InMemoryFrameFaultsInWholeBodyTerms) {
    // The compressed 300000-byte body is used with its last 10 bytes removed and as its first 4
    // bytes alone. Whatever chunks come out before the error must be a prefix of the payload.
    const Bytes payload = pattern(300'000, 5);
    const Bytes whole = stp_body(payload, kZstd);
    const Bytes cut_short(whole.begin(), whole.end() - 10);
    Bytes header_only(whole.begin(), whole.begin() + 4);
    for (const auto& [why, body] : {std::pair{"cut inside its frame", cut_short}, std::pair{"no frame", header_only}}) {
        PayloadStream stream(TempDataObject::raw(body), 65536, true);
        const Drained seen = drain(stream);
        // In memory, a body with only a header fails as "zstd decompression failed". The same
        // bytes streamed in DecodedStreamErrors end with kStreamEnded instead.
        EXPECT_EQ(seen.outcome(), invalid("zstd decompression failed")) << why;
        const Bytes got = seen.joined();
        EXPECT_TRUE(std::equal(got.begin(), got.end(), payload.begin())) << why;
    }
}

// Six bytes at chunk size 8 are short of a chunk, so polls stay Pending while the source is open.
// After finish, the tail is given, with the first four bytes dropped in decode mode.
TEST(PayloadStream, ShortTailWaitsForTheEnd) {
    for (const bool decode : {false, true}) {
        PayloadProducer producer;
        PayloadStream stream(producer.payload(), 8, decode);
        PollContext context;
        EXPECT_EQ(stream.poll_chunk(context).kind, Kind::Pending);
        ASSERT_TRUE(producer.push(hex("00 02 00 00 AA BB")).has_value());
        EXPECT_EQ(stream.poll_chunk(context).kind, Kind::Pending);
        EXPECT_EQ(stream.poll_chunk(context).kind, Kind::Pending);
        ASSERT_TRUE(producer.finish().has_value());
        const Drained seen = drain(stream);
        EXPECT_EQ(seen.joined(), decode ? hex("AA BB") : hex("00 02 00 00 AA BB"));
        EXPECT_EQ(seen.outcome(), "end");
    }
}

// A first poll claims the source even when it returns Pending. The second consumer, in the other
// decode mode, gets already_consumed once and then End.
TEST(PayloadStream, SecondConsumerIsRefused) {
    for (const bool decode : {false, true}) {
        PayloadProducer producer;
        const Payload body = producer.payload();
        PayloadStream first(body.clone(), 4, decode);
        PayloadStream second(body.clone(), 4, !decode);
        PollContext context;
        EXPECT_EQ(first.poll_chunk(context).kind, Kind::Pending);
        EXPECT_TRUE(producer.snapshot().consumed);
        const ChunkPoll refused = second.poll_chunk(context);
        ASSERT_EQ(refused.kind, Kind::Error);
        EXPECT_EQ(refused.error.message(), "payload source already consumed");
        EXPECT_EQ(second.poll_chunk(context).kind, Kind::End);
        // The first one carries on undisturbed.
        ASSERT_TRUE(producer.push(stp_body(hex("01 02 03 04 05"))).has_value());
        ASSERT_TRUE(producer.finish().has_value());
        EXPECT_EQ(drain(first).outcome(), "end");
    }
}

// take_stream_bytes on one clone claims the shared source, so a stream built from the other clone
// is refused. The gathered clone now streams its in-memory bytes.
TEST(PayloadStream, StreamGatheredIntoTheBodyIsNoLongerAvailable) {
    PayloadProducer producer;
    Payload kept = producer.payload();
    const Payload copy = kept.clone();
    ASSERT_TRUE(producer.push(stp_body(hex("C0"))).has_value());
    ASSERT_TRUE(producer.finish().has_value());
    kept.take_stream_bytes();
    ASSERT_FALSE(kept.is_stream());
    PayloadStream late(copy, 4, false);
    EXPECT_EQ(drain(late).outcome(), "payload source already consumed");
    PayloadStream over_kept(kept, 4, false);
    EXPECT_EQ(drain(over_kept).joined(), stp_body(hex("C0")));
}

// A failure is reported at once, even with a whole chunk held, and nothing held is given.
TEST(PayloadStream, FailedSourceEndsTheStreamAtOnce) {
    for (const bool decode : {false, true}) {
        PayloadProducer producer;
        PayloadStream stream(producer.payload(), 4, decode);
        ASSERT_TRUE(producer.push(stp_body(pattern(10))).has_value());
        PollContext context;
        const ChunkPoll first = stream.poll_chunk(context);
        // The first 4-byte chunk comes out while the rest of the pushed body is still held.
        ASSERT_EQ(first.kind, Kind::Chunk);
        ASSERT_TRUE(producer.fail().has_value());
        const ChunkPoll failed = stream.poll_chunk(context);
        ASSERT_EQ(failed.kind, Kind::Error);
        EXPECT_EQ(failed.error.message(), kStreamEnded);
        EXPECT_EQ(stream.poll_chunk(context).kind, Kind::End);
    }
}

// Uses EXPECT_TRUE because gtest's ASSERT macros cannot be used in a function that returns a
// value.
Bytes vfsd_header_with_path(std::size_t path_len) {
    const std::string path(path_len, 'p');
    Bytes out;
    container::VfsdHeader header;
    header.path = path;
    EXPECT_TRUE(container::write_vfsd_header(header, out).has_value());
    return out;
}

// Decoded streams that cannot finish: each body is fed in two cuts and ended.
TEST(PayloadStream, DecodedStreamErrors) {
    // corrupt flips two bytes inside the zstd frame. whole_but_long is a complete header whose
    // length passes the probe cap.
    const Bytes zstd_body = stp_body(pattern(5000), kZstd);
    const Bytes long_header = vfsd_header_with_path(100'000);
    const Bytes whole_but_long = long_header;
    const Bytes header_only = hex("00 02 00 80");
    Bytes corrupt = zstd_body;
    corrupt[10] ^= 0xFF;
    corrupt[11] ^= 0xFF;
    const struct Case {
        const char* why;
        Bytes body;
        std::string outcome;
    } cases[] = {
        {"nothing at all", {}, "end"},
        {"a single byte", hex("00"), kStreamEnded},
        {"inside the header", hex("00 03 00 00"), kStreamEnded},
        {"unknown type code", hex("00 09 00 00 01"), invalid("unsupported container type")},
        {"header not done in 70000 bytes", Bytes(long_header.begin(), long_header.begin() + 70000),
         invalid("container header exceeds probe cap")},
        {"whole header above the cap", whole_but_long, invalid("container header exceeds probe cap")},
        {"cut inside the zstd frame", Bytes(zstd_body.begin(), zstd_body.end() - 5), kStreamEnded},
        {"cut right after the header", header_only, kStreamEnded},
        {"pretrained map", hex("00 02 00 C0 01"), invalid("pretrained map decompression not implemented")},
        {"other algorithm", hex("00 02 00 84 01"), invalid("unknown compression algorithm code")},
        {"corrupt frame", corrupt, invalid("zstd stream decompression failed")},
    };
    for (const Case& c : cases) {
        // Each body is fed both as one piece and split by the second cut list, and the outcome
        // must be the same for both.
        for (const auto& sizes : {std::vector<std::size_t>{0}, std::vector<std::size_t>{3, 1000}}) {
            const Drained seen = feed_and_drain(cut(c.body, sizes), 65536, true);
            EXPECT_EQ(seen.outcome(), c.outcome) << c.why << " cut " << sizes[0];
        }
    }
}

// Exactly 65536 header bytes still leave the stream pending. One more byte turns it into the
// probe-cap error, so a decoded stream holds at most 65536 header bytes while it waits.
TEST(PayloadStream, ProbeUpToTheCapWaitsForMore) {
    const Bytes long_header = vfsd_header_with_path(100'000);
    PayloadProducer producer;
    PayloadStream stream(producer.payload(), 16, true);
    ASSERT_TRUE(producer.push(Bytes(long_header.begin(), long_header.begin() + 65536)).has_value());
    EXPECT_EQ(drain(stream).outcome(), "pending");
    ASSERT_TRUE(producer.push(hex("70")).has_value());
    EXPECT_EQ(drain(stream).outcome(), invalid("container header exceeds probe cap"));
}

// Every wire error's message is prefixed with "payload wire error: ", and the other kinds have
// fixed texts of their own.
TEST(PayloadStream, ErrorsSpellTheirMessages) {
    const struct Case {
        PayloadError error;
        const char* text;
    } cases[] = {
        {PayloadError::wire(WireError::truncated()), "payload wire error: truncated wire buffer"},
        {PayloadError::wire(WireError::too_large()), "payload wire error: value too large for wire encoding"},
        {PayloadError::stream_ended(), "payload stream ended before completion"},
        {PayloadError::exceeds_declared(), "payload exceeds declared length"},
        {PayloadError::already_consumed(), "payload source already consumed"},
        {PayloadError::tee_attached(), "payload tee observer already attached"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.error.message(), c.text);
}

}  // namespace
