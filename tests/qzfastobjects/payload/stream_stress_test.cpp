// A producer thread pushing chunks of random sizes while the consumer polls, for thousands
// of bodies in both modes and by both roads (vectors, and the consumer's rooms): every byte
// must arrive once, in order, in chunks of exactly the chunk size. Run under ThreadSanitizer
// too (scripts/test.sh builds that variant), where it also checks that the end of a stream
// is never decided apart from the empty queue.

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>
#include <vector>

#include "qzfastobjects/payload/header_future.hpp"
#include "qzfastobjects/payload/payload_stream.hpp"
#include "qzfastobjects/payload/producer.hpp"
#include "tests/qzfastobjects/payload/payload_test_support.hpp"

namespace {

using namespace qzfastobjects;
using namespace qzfastobjects::payload;
using namespace qzfastobjects::payload::testing;

struct Sample {
    Bytes wire;
    Bytes payload;
};

// A few bodies of assorted sizes, plain and compressed, made once.
const std::vector<Sample>& samples() {
    static const std::vector<Sample> made = [] {
        std::vector<Sample> out;
        std::uint32_t seed = 7;
        for (const std::size_t n : {0u, 1u, 100u, 4095u, 20000u, 40000u}) {
            const Bytes payload = pattern(n, seed++);
            out.push_back({stp_body(payload), payload});
            if (n != 0) out.push_back({stp_body(payload, kZstd), payload});
        }
        return out;
    }();
    return made;
}

// One body: the producer thread pushes `wire` in random cuts, then ends; this thread polls
// until the end. On pending it sleeps until the producer has done something since the poll
// began (a reactor's wake-up, in miniature), so the two threads race without spinning.
Drained stream_once(const Sample& sample, bool decode, std::uint64_t chunk_size, std::uint32_t seed, Road road) {
    PayloadProducer producer;
    PayloadStream stream(producer.payload(), chunk_size, decode);
    RoomConsumer rooms(stream);
    std::atomic<std::uint64_t> moves{0};
    const auto moved = [&moves] {
        moves.fetch_add(1);
        moves.notify_one();
    };
    std::thread feeder([&producer, &sample, seed, &moved] {
        std::mt19937 rng(seed);
        const std::size_t caps[] = {1, 16, 300, 5000, 70000};
        std::size_t at = 0;
        while (at < sample.wire.size()) {
            const std::size_t cap = caps[rng() % std::size(caps)];
            const std::size_t n = std::min<std::size_t>(1 + rng() % cap, sample.wire.size() - at);
            const auto first = sample.wire.begin() + static_cast<std::ptrdiff_t>(at);
            EXPECT_TRUE(producer.push(Bytes(first, first + static_cast<std::ptrdiff_t>(n))).has_value());
            at += n;
            moved();
        }
        EXPECT_TRUE(producer.finish().has_value());
        moved();
    });
    Drained seen;
    PollContext context;
    for (;;) {
        const std::uint64_t before = moves.load();
        ChunkPoll poll = road == Road::Room ? rooms.poll() : stream.poll_chunk(context);
        if (poll.kind == ChunkPoll::Kind::Chunk) {
            seen.chunks.push_back(std::move(poll.chunk));
        } else if (poll.kind == ChunkPoll::Kind::Pending) {
            moves.wait(before);
        } else {
            seen.last = std::move(poll);
            break;
        }
    }
    feeder.join();
    return seen;
}

TEST(PayloadStreamStress, ProducerThreadAgainstPollingConsumer) {
    std::mt19937 rng(2026);
    const std::uint64_t chunk_sizes[] = {1, 13, 512, 4096, 65536};
    const int kBodies = 3000;
    for (int i = 0; i < kBodies; ++i) {
        const Sample& sample = samples()[rng() % samples().size()];
        const bool decode = i % 2 == 1;
        const Road road = i % 4 < 2 ? Road::Vector : Road::Room;
        std::uint64_t chunk_size = chunk_sizes[rng() % std::size(chunk_sizes)];
        if (chunk_size == 1 && sample.wire.size() > 5000) chunk_size = 64;  // keep the run short
        const Drained seen = stream_once(sample, decode, chunk_size, static_cast<std::uint32_t>(rng()), road);
        const Bytes& expected = decode ? sample.payload : sample.wire;
        ASSERT_EQ(seen.outcome(), "end") << "body " << i;
        ASSERT_TRUE(seen.cut_at(chunk_size)) << "body " << i;
        ASSERT_TRUE(seen.joined() == expected) << "body " << i << " size " << expected.size();
    }
}

// The header future polled from one thread while another feeds the queue resolves to the
// same header the whole body gives.
TEST(PayloadStreamStress, HeaderProbeRacingTheProducer) {
    const Sample& sample = samples()[5];
    PollContext context;
    const ContainerInfo expected = probe_container_info(TempDataObject::raw(sample.wire)).poll(context)->value();
    for (int i = 0; i < 300; ++i) {
        PayloadProducer producer;
        PayloadHeaderFuture future = probe_container_info(producer.payload());
        std::thread feeder([&producer, &sample] {
            for (const Bytes& piece : cut(sample.wire, {1, 2, 1, 500})) EXPECT_TRUE(producer.push(piece).has_value());
            EXPECT_TRUE(producer.finish().has_value());
        });
        HeaderPoll poll;
        while (!(poll = future.poll(context))) std::this_thread::yield();
        feeder.join();
        ASSERT_TRUE(poll->has_value());
        EXPECT_EQ(poll->value(), expected);
    }
}

}  // namespace
