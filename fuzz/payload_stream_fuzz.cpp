// The chunk stream over arbitrary body bytes, fed by a producer in cuts drawn from the
// input. Raw mode must hand the bytes back exactly. Decoded mode must give the same
// outcome and bytes for two different cuts and chunk sizes, and must agree with the
// whole-body road (decode_body): what one decodes the other decodes to the same bytes.
// Over the same bytes held in memory, decoded mode gives exactly decode_body's answer,
// its error included. The second cut and the in-memory run take their chunks by the room
// road (made in the caller's memory, kept there while the stream waits), the first cut by
// the vector road: both must give the same chunks.
//
// Input: one byte choosing the chunk sizes and cut lengths, then the body.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "qzfastobjects/payload/decode_body.hpp"
#include "qzfastobjects/payload/payload_stream.hpp"
#include "qzfastobjects/payload/producer.hpp"

using namespace qzfastobjects;
using namespace qzfastobjects::payload;

namespace {

// Decoded output beyond this is not compared: the run would only get slow.
constexpr std::size_t kOutputCap = std::size_t{8} << 20;

void check(bool condition) {
    if (!condition) std::abort();
}

struct Outcome {
    Bytes bytes;
    std::string end;  // "end", an error message, or "capped"
};

// Polls by either road; the room road makes each chunk in one room that keeps what a pending
// poll left in it, never written past the chunk size, and hands back a copy.
struct Consumer {
    PayloadStream& stream;
    bool into_room;
    Bytes room = {};
    std::uint64_t filled = 0;

    ChunkPoll poll(PollContext& context) {
        if (!into_room) return stream.poll_chunk(context);
        constexpr std::uint8_t kGuard = 0xA5;
        if (room.empty()) room.assign(stream.chunk_size() + 1, kGuard);
        ChunkRoom at{room.data(), filled};
        ChunkPoll poll = stream.poll_chunk_into(context, at);
        check(room.back() == kGuard && at.filled <= stream.chunk_size());
        filled = poll.kind == ChunkPoll::Kind::Pending ? at.filled : 0;
        if (poll.kind == ChunkPoll::Kind::Chunk) poll.chunk.assign(room.data(), room.data() + at.filled);
        return poll;
    }
};

// Pushes `body` in cuts of 1 to `max_cut` bytes (lengths from a small generator seeded
// with `seed`), polling after every push, then ends the stream and drains it.
Outcome run(ByteSpan body, bool decode, std::uint64_t chunk_size, std::size_t max_cut, std::uint32_t seed,
            bool into_room = false) {
    PayloadProducer producer;
    PayloadStream stream(producer.payload(), chunk_size, decode);
    Consumer consumer{stream, into_room};
    PollContext context;
    Outcome seen;
    std::size_t at = 0;
    bool finished = false;
    for (;;) {
        const ChunkPoll poll = consumer.poll(context);
        switch (poll.kind) {
            case ChunkPoll::Kind::Chunk:
                check(!poll.chunk.empty() && poll.chunk.size() <= chunk_size);
                // Only a last chunk may be short: the next poll must end the stream.
                if (poll.chunk.size() < chunk_size) check(finished);
                common::append(seen.bytes, poll.chunk);
                if (seen.bytes.size() > kOutputCap) return {std::move(seen.bytes), "capped"};
                continue;
            case ChunkPoll::Kind::Error: seen.end = poll.error.message(); return seen;
            case ChunkPoll::Kind::End: seen.end = "end"; return seen;
            case ChunkPoll::Kind::Pending: break;
        }
        check(!finished);
        if (at == body.size()) {
            check(producer.finish().has_value());
            finished = true;
            continue;
        }
        seed = seed * 1103515245u + 12345u;
        const std::size_t n = std::min<std::size_t>(1 + (seed >> 16) % max_cut, body.size() - at);
        check(producer.push(Bytes(body.begin() + at, body.begin() + at + n)).has_value());
        at += n;
    }
}

// Decoded mode over the body held in memory: every poll is ready.
Outcome run_in_memory(ByteSpan body, std::uint64_t chunk_size) {
    PayloadStream stream(body::TempDataObject::raw(Bytes(body.begin(), body.end())), chunk_size, true);
    Consumer consumer{stream, true};
    PollContext context;
    Outcome seen;
    for (;;) {
        const ChunkPoll poll = consumer.poll(context);
        switch (poll.kind) {
            case ChunkPoll::Kind::Chunk:
                common::append(seen.bytes, poll.chunk);
                if (seen.bytes.size() > kOutputCap) return {std::move(seen.bytes), "capped"};
                continue;
            case ChunkPoll::Kind::Error: seen.end = poll.error.message(); return seen;
            case ChunkPoll::Kind::End: seen.end = "end"; return seen;
            case ChunkPoll::Kind::Pending: check(false);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    static constexpr std::uint64_t kChunkSizes[] = {1, 7, 64, 1000, 4096, 32768, 65536, 1u << 20};
    static constexpr std::size_t kCuts[] = {1, 2, 5, 64, 4096};
    const std::uint8_t choice = data[0];
    const ByteSpan body(data + 1, size - 1);
    std::uint64_t first_size = kChunkSizes[choice & 7];
    if (first_size == 1 && body.size() > 512) first_size = 64;
    const std::uint64_t second_size = kChunkSizes[(choice >> 3) & 7];
    const std::size_t first_cut = kCuts[(choice >> 6) % 5];

    const Outcome raw = run(body, false, first_size, first_cut, choice);
    check(raw.end == "end" && raw.bytes.size() == body.size() &&
          std::equal(raw.bytes.begin(), raw.bytes.end(), body.begin()));

    const Outcome cut_a = run(body, true, first_size, first_cut, choice);
    if (cut_a.end == "capped") return 0;
    const Outcome cut_b = run(body, true, std::max<std::uint64_t>(second_size, 64), 3, ~choice, true);
    if (cut_b.end == "capped") return 0;
    check(cut_a.end == cut_b.end);
    if (cut_a.end == "end") check(cut_a.bytes == cut_b.bytes);

    const auto whole = decode_body(body);
    check(whole.has_value() == (cut_a.end == "end"));
    if (whole) check(*whole == cut_a.bytes);

    const Outcome held = run_in_memory(body, first_size);
    if (held.end == "capped") return 0;
    check(held.end == (whole ? "end" : PayloadError::wire(whole.error()).message()));
    if (whole) check(held.bytes == *whole);
    return 0;
}
