// The producer's own refusals, and a state poisoned by a fault under its mutex: every
// consumer sees it in its own terms, and the body stays as it was.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "qzfastobjects/payload/header_future.hpp"
#include "qzfastobjects/payload/payload_stream.hpp"
#include "qzfastobjects/payload/producer.hpp"
#include "tests/qzfastobjects/payload/payload_test_support.hpp"

namespace {

using namespace qzfastobjects;
using namespace qzfastobjects::payload;
using namespace qzfastobjects::payload::testing;

std::string message_of(const Result<void, PayloadError>& result) {
    return result ? "ok" : result.error().message();
}

TEST(PayloadProducer, RefusesWhatBreaksTheStreamContract) {
    PayloadProducer producer(5);
    EXPECT_EQ(message_of(producer.push(hex("01 02 03"))), "ok");
    EXPECT_EQ(message_of(producer.push(hex("04 05"))), "ok");
    EXPECT_EQ(message_of(producer.attach_tee([](ByteSpan) {})), "ok");
    EXPECT_EQ(message_of(producer.attach_tee([](ByteSpan) {})), "payload tee observer already attached");
    EXPECT_EQ(message_of(producer.finish()), "ok");
    EXPECT_EQ(message_of(producer.push(hex("07"))), "payload stream ended before completion");
    EXPECT_EQ(message_of(producer.fail()), "payload stream ended before completion");
    const StateSnapshot seen = producer.snapshot();
    EXPECT_EQ(seen.queued_chunks, 2u);
    EXPECT_EQ(seen.buffered, 5u);
    EXPECT_EQ(seen.state, 1);
}

// A body that breaks its declared length, short at the end or too long on a push, fails
// the stream: every consumer reports the failure, none sees a cut body as whole.
TEST(PayloadProducer, BrokenDeclaredLengthFailsTheStream) {
    const Bytes body = stp_body(pattern(40));
    const struct Case {
        const char* why;
        std::size_t declared;
        const char* finish;
    } cases[] = {
        {"short", body.size() + 1, "payload stream ended before completion"},
        {"overlong push", body.size() - 1, "payload stream ended before completion"},
        {"exact", body.size(), "ok"},
    };
    for (const Case& c : cases) {
        const bool whole = std::string(c.finish) == "ok";
        // Three consumers, each of its own stream: raw, decoded, and gathering the body.
        for (int consumer = 0; consumer < 3; ++consumer) {
            PayloadProducer producer(c.declared);
            Payload payload = producer.payload();
            const bool fits = body.size() <= c.declared;
            EXPECT_EQ(message_of(producer.push(body)), fits ? "ok" : "payload exceeds declared length") << c.why;
            EXPECT_EQ(message_of(producer.finish()), c.finish) << c.why;
            EXPECT_EQ(producer.snapshot().state, whole ? 1 : 2) << c.why;
            if (consumer == 2) {
                payload.take_stream_bytes();
                EXPECT_EQ(payload.is_stream(), !whole) << c.why;
                continue;
            }
            PayloadStream stream(payload, 8, consumer == 1);
            EXPECT_EQ(drain(stream).outcome(), whole ? "end" : "payload stream ended before completion")
                << c.why << ", consumer " << consumer;
        }
    }
}

// Once a chunk stream has taken bytes, the queue's front is mid-body: the header probe says
// the body is consumed instead of reading those bytes as a header.
TEST(PayloadProducer, HeaderProbeAfterAStreamHasTakenBytes) {
    PayloadProducer producer;
    const Payload payload = producer.payload();
    PollContext context;
    PayloadHeaderFuture future = probe_container_info(payload);
    const Bytes body = stp_body(pattern(64));
    for (const Bytes& piece : cut(body, {16})) ASSERT_TRUE(producer.push(piece).has_value());
    const HeaderPoll before = future.poll(context);
    ASSERT_TRUE(before && before->has_value());
    EXPECT_EQ((*before)->type_code, 2);

    PayloadStream stream(payload, 16, false);
    const ChunkPoll first = stream.poll_chunk(context);
    ASSERT_EQ(first.kind, ChunkPoll::Kind::Chunk);
    PayloadHeaderFuture fresh = probe_container_info(payload);
    for (PayloadHeaderFuture* probe : {&future, &fresh}) {
        const HeaderPoll after = probe->poll(context);
        ASSERT_TRUE(after && !after->has_value());
        EXPECT_EQ(after->error(), PayloadError::already_consumed());
        EXPECT_EQ(after->error().message(), "payload source already consumed");
    }
}

TEST(PayloadProducer, TeeSeesEveryChunkInOrder) {
    PayloadProducer producer;
    Bytes mirrored;
    ASSERT_TRUE(producer.attach_tee([&](ByteSpan chunk) { common::append(mirrored, chunk); }).has_value());
    const Bytes body = stp_body(pattern(3000));
    for (const Bytes& piece : cut(body, {700})) ASSERT_TRUE(producer.push(piece).has_value());
    EXPECT_EQ(mirrored, body);
}

// A fault under the mutex (here a tee observer that throws) poisons the state.
struct Poisoned {
    PayloadProducer producer;
    Payload body = producer.payload();

    Poisoned() {
        EXPECT_TRUE(producer.push(stp_body(pattern(100))).has_value());
        EXPECT_TRUE(producer.attach_tee([](ByteSpan) { throw std::runtime_error("observer fault"); }).has_value());
        EXPECT_EQ(message_of(producer.push(hex("01"))), "payload stream ended before completion");
    }
};

TEST(PoisonedState, EveryReaderSeesItInItsOwnTerms) {
    Poisoned poisoned;
    const StateSnapshot seen = poisoned.producer.snapshot();
    EXPECT_TRUE(seen.poisoned);
    EXPECT_EQ(seen.queued_chunks, 1u);

    for (const bool decode : {false, true}) {
        PayloadStream stream(poisoned.body, 16, decode);
        const Drained drained = drain(stream);
        EXPECT_TRUE(drained.chunks.empty());
        EXPECT_EQ(drained.outcome(), "payload stream ended before completion");
    }

    PollContext context;
    PayloadHeaderFuture future = probe_container_info(poisoned.body);
    const HeaderPoll header = future.poll(context);
    ASSERT_TRUE(header && !header->has_value());
    EXPECT_EQ(header->error(), PayloadError::wire(WireError::invalid("payload state mutex poisoned")));

    Payload body = poisoned.body;
    body.take_stream_bytes();
    EXPECT_TRUE(body.is_stream());
    EXPECT_EQ(message_of(poisoned.producer.finish()), "payload stream ended before completion");
}

// Poisoning between two polls of a stream that is already reading.
TEST(PoisonedState, ReadingStreamStopsAtThePoison) {
    for (const bool decode : {false, true}) {
        PayloadProducer producer;
        PayloadStream stream(producer.payload(), 8, decode);
        ASSERT_TRUE(producer.push(stp_body(pattern(20))).has_value());
        PollContext context;
        ASSERT_EQ(stream.poll_chunk(context).kind, ChunkPoll::Kind::Chunk);
        ASSERT_TRUE(producer.attach_tee([](ByteSpan) { throw std::runtime_error("observer fault"); }).has_value());
        EXPECT_FALSE(producer.push(hex("01")).has_value());
        EXPECT_EQ(drain(stream).outcome(), "payload stream ended before completion");
    }
}

}  // namespace
