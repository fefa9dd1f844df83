// Payload as the message classes read it: gathering a finished stream, the body as a
// TempDataObject, unpacking, the wire bytes, and the header future.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "qzfastobjects/body/deferred_body.hpp"
#include "qzfastobjects/body/stp.hpp"
#include "qzfastobjects/payload/header_future.hpp"
#include "qzfastobjects/payload/internal_fault.hpp"
#include "qzfastobjects/payload/payload.hpp"
#include "qzfastobjects/payload/producer.hpp"
#include "qzfastobjects/serialization/value.hpp"
#include "tests/qzfastobjects/payload/payload_test_support.hpp"

namespace {

using qzfastobjects::body::PackedValue;

using namespace qzfastobjects;
using namespace qzfastobjects::payload;
using namespace qzfastobjects::payload::testing;
using body::Stp;
using body::TempDataObject;

// Five bytes that the tests use whole as an in-memory body and also push as 2 + 3 bytes; once
// gathered, the body must equal TempDataObject::raw of these same bytes.
const Bytes kStpNil = hex("00 02 00 00 C0");

// Turns a HeaderPoll into one string so tables can compare outcomes: "pending" when the outer
// optional is empty, "info" when a ContainerInfo came, and otherwise the error text. A wire error
// is spelled by its inner WireError, so "truncated wire buffer" appears here without the "payload
// wire error: " prefix that PayloadError::message adds.
std::string error_of(const HeaderPoll& poll) {
    if (!poll) return "pending";
    if (poll->has_value()) return "info";
    const PayloadError& error = poll->error();
    return error.kind() == PayloadError::Kind::Wire ? error.wire_error().message() : error.message();
}

// Two pushes of 2 and 4 bytes are only joined and parsed once the producer finishes. Before that,
// unpacked succeeds but yields null and the payload stays a stream. After that, it yields an Stp
// holding Str "a" and the payload is no longer a stream.
TEST(Payload, UnpackedWaitsForTheEndThenParsesTheJoinedBytes) {
    PayloadProducer producer;
    Payload body = producer.payload();
    ASSERT_TRUE(producer.push(hex("00 02")).has_value());
    ASSERT_TRUE(producer.push(hex("00 00 A1 61")).has_value());
    auto open = body.unpacked();
    ASSERT_TRUE(open.has_value());
    EXPECT_EQ(*open, nullptr);
    EXPECT_TRUE(body.is_stream());
    ASSERT_TRUE(producer.finish().has_value());
    auto done = body.unpacked();
    ASSERT_TRUE(done.has_value());
    ASSERT_NE(*done, nullptr);
    const Stp* stp = (*done)->get_if<Stp>();
    ASSERT_NE(stp, nullptr);
    EXPECT_EQ(stp->payload, PackedValue(serialization::Value(serialization::Str{"a"})));
    EXPECT_FALSE(body.is_stream());
    // After gathering, the producer reports its source consumed, with no bytes buffered and no
    // chunks queued.
    const StateSnapshot after = producer.snapshot();
    EXPECT_TRUE(after.consumed);
    EXPECT_EQ(after.buffered, 0u);
    EXPECT_EQ(after.queued_chunks, 0u);
}

// take_stream_bytes changes nothing unless the stream ended and nobody claimed it.
TEST(Payload, TakeStreamBytesOnlyFromAnEndedUnclaimedStream) {
    // push, claim, finish and fail are applied to a fresh producer in that fixed order. gathered
    // says whether take_stream_bytes must turn the body in-memory, and result is the body expected
    // when it does.
    const struct Case {
        const char* why;
        bool push, finish, fail, claim;
        bool gathered;
        TempDataObject result;
    } cases[] = {
        {"open", true, false, false, false, false, {}},
        {"failed", true, false, true, false, false, {}},
        {"claimed", true, true, false, true, false, {}},
        {"ended, no chunks", false, true, false, false, true, TempDataObject::empty()},
        {"ended", true, true, false, false, true, TempDataObject::raw(kStpNil)},
    };
    for (const Case& c : cases) {
        PayloadProducer producer;
        Payload body = producer.payload();
        if (c.push) {
            // The bytes arrive as chunks of 2 and 3, so the "ended" case checks that gathering
            // joins chunks back into one raw body.
            ASSERT_TRUE(producer.push(Bytes(kStpNil.begin(), kStpNil.begin() + 2)).has_value());
            ASSERT_TRUE(producer.push(Bytes(kStpNil.begin() + 2, kStpNil.end())).has_value());
        }
        // A single poll makes this PayloadStream the consumer. It is destroyed at the end of the
        // block, yet the "claimed" case still expects no gathering, so the claim stays after the
        // stream object is gone.
        if (c.claim) {
            PayloadStream claimer(body, 64, false);
            PollContext context;
            (void)claimer.poll_chunk(context);
        }
        if (c.finish) {
            ASSERT_TRUE(producer.finish().has_value());
        }
        if (c.fail) {
            ASSERT_TRUE(producer.fail(7).has_value());
        }
        // The snapshot taken before lets the refused cases check that the queue and the buffer are
        // left untouched.
        const StateSnapshot before = producer.snapshot();
        body.take_stream_bytes();
        EXPECT_EQ(!body.is_stream(), c.gathered) << c.why;
        if (c.gathered) {
            EXPECT_EQ(*body.eager(), c.result) << c.why;
        } else {
            const StateSnapshot after = producer.snapshot();
            EXPECT_EQ(after.queued_chunks, before.queued_chunks) << c.why;
            EXPECT_EQ(after.buffered, before.buffered) << c.why;
            // A body that is still a stream yields the empty TempDataObject from into_tdo in each
            // refused case.
            EXPECT_EQ(std::move(body).into_tdo(), TempDataObject::empty()) << c.why;
        }
    }
}

// Unpacking a clone of an in-memory body turns only the clone from raw into parsed form. Clones of
// a stream payload compare equal on their stream state, so both point at one shared source.
TEST(Payload, CopiesShareAStreamButNotABody) {
    Payload eager(TempDataObject::raw(kStpNil));
    Payload copy = eager.clone();
    ASSERT_TRUE(copy.unpacked().has_value());
    EXPECT_TRUE(eager.eager()->is_raw());
    EXPECT_FALSE(copy.eager()->is_raw());

    PayloadProducer producer;
    Payload first = producer.payload();
    Payload second = first.clone();
    EXPECT_EQ(*first.stream_state(), *second.stream_state());
}

TEST(Payload, WirePayloadSize) {
    // The expected size for a default Stp is taken from encoding one, not written as a number.
    const Bytes stp_nil_encoded = Stp{PackedValue(serialization::Value()), 0, {}}.encode().value();
    const struct Case {
        const char* why;
        Payload body;
        std::string outcome;
    } cases[] = {
        {"empty", Payload(), "none"},
        {"raw", Payload(TempDataObject::raw(hex("01 02 03"))), "3"},
        {"container", Payload(TempDataObject(Stp{})), std::to_string(stp_nil_encoded.size())},
        {"unencodable", Payload(TempDataObject(Stp{PackedValue(serialization::Value(serialization::Timestamp{1'000'000'000, 0})), 0, {}})),
         "error"},
        {"stream", PayloadProducer().payload(),
         "invalid wire data: stream payload must be sent via serialize_header + streaming, not serialize()"},
    };
    for (const Case& c : cases) {
        // The result is an error, an empty optional (shown as "none", for the empty body) or a
        // byte count. Only a stream's error text is compared in full; any other failure, such as
        // the Timestamp value, counts just as "error".
        const auto size = wire_payload_size(c.body);
        std::string outcome;
        if (!size) outcome = c.body.is_stream() ? size.error().message() : "error";
        else outcome = *size ? std::to_string(**size) : "none";
        EXPECT_EQ(outcome, c.outcome) << c.why;
    }
}

// An in-memory future resolves, to info or to an error, on its first poll. A second poll throws
// InternalFault.
TEST(PayloadHeaderFuture, InMemoryBodiesResolveOnce) {
    PollContext context;
    const struct Case {
        const char* why;
        TempDataObject body;
        std::string outcome;
    } cases[] = {
        {"empty", TempDataObject::empty(), "invalid wire data: empty payload has no container header"},
        {"one byte", TempDataObject::raw(hex("00")), "truncated wire buffer"},
        {"unknown type", TempDataObject::raw(hex("00 09 00")), "invalid wire data: unsupported container type"},
        {"stp", TempDataObject::raw(kStpNil), "info"},
    };
    for (const Case& c : cases) {
        PayloadHeaderFuture future = probe_container_info(Payload(c.body));
        EXPECT_EQ(error_of(future.poll(context)), c.outcome) << c.why;
        EXPECT_THROW((void)future.poll(context), InternalFault) << c.why;
    }
}

// A complete seven-byte header must give all its fields in one ContainerInfo on the first poll.
TEST(PayloadHeaderFuture, InfoCarriesTheHeaderFields) {
    PollContext context;
    // ITP, standard code 5, interpretatorVersion 9, compression on at level 2.
    PayloadHeaderFuture itp = probe_container_info(Payload(TempDataObject::raw(hex("00 01 00 05 09 82 AA"))));
    const HeaderPoll poll = itp.poll(context);
    ASSERT_TRUE(poll && poll->has_value());
    EXPECT_EQ(poll->value(), (ContainerInfo{1, 9, 6, {1, 0, 0, 2}}));
}

// A stream's header is read from the queue without taking anything, as often as asked.
TEST(PayloadHeaderFuture, StreamIsProbedWithoutTakingBytes) {
    // The probe stays pending after 1 and then 3 pushed bytes and resolves once the fifth byte
    // arrives. Unlike an in-memory future, it gives the same info on a second poll.
    PollContext context;
    PayloadProducer producer;
    PayloadHeaderFuture future = probe_container_info(producer.payload());
    EXPECT_EQ(error_of(future.poll(context)), "pending");
    ASSERT_TRUE(producer.push(hex("00")).has_value());
    EXPECT_EQ(error_of(future.poll(context)), "pending");
    ASSERT_TRUE(producer.push(hex("02 07")).has_value());
    EXPECT_EQ(error_of(future.poll(context)), "pending");
    ASSERT_TRUE(producer.push(hex("00 C0")).has_value());
    for (int i = 0; i < 2; ++i) {
        const HeaderPoll poll = future.poll(context);
        ASSERT_TRUE(poll && poll->has_value());
        EXPECT_EQ(poll->value(), (ContainerInfo{2, 7, 4, {}}));
    }
    // The probe only looked: all three pushed chunks and five bytes are still queued, and the
    // source is not claimed.
    const StateSnapshot after = producer.snapshot();
    EXPECT_EQ(after.queued_chunks, 3u);
    EXPECT_EQ(after.buffered, 5u);
    EXPECT_FALSE(after.consumed);
    // The consumer still gets every byte.
    ASSERT_TRUE(producer.finish().has_value());
    // A new handle from producer.payload() reads the same source the probe peeked at.
    PayloadStream stream(producer.payload(), 64, false);
    EXPECT_EQ(drain(stream).joined(), hex("00 02 07 00 C0"));
}

// For finish and fail alike, with no bytes, one byte or four bytes of an unfinished header, the
// probe is pending while the stream is open. Once the stream stops, it reports truncation.
TEST(PayloadHeaderFuture, StreamShortOfAHeaderOnceItStops) {
    PollContext context;
    for (const bool fail : {false, true}) {
        for (const Bytes& pushed : {Bytes(), hex("00"), hex("00 03 00 00")}) {
            PayloadProducer producer;
            PayloadHeaderFuture future = probe_container_info(producer.payload());
            if (!pushed.empty()) {
                ASSERT_TRUE(producer.push(pushed).has_value());
            }
            EXPECT_EQ(error_of(future.poll(context)), "pending");
            ASSERT_TRUE((fail ? producer.fail() : producer.finish()).has_value());
            EXPECT_EQ(error_of(future.poll(context)), "truncated wire buffer") << pushed.size();
        }
    }
}

// A header longer than the probe window can never resolve from a stream.
TEST(PayloadHeaderFuture, StreamLooksNoFurtherThanTheProbeCap) {
    // The header here is written whole with a 70000-character path, yet the probe stays pending
    // and, at finish, reports truncation rather than a header-size error. A decoded PayloadStream
    // given the same kind of header reports "container header exceeds probe cap" instead.
    PollContext context;
    Bytes long_header;
    container::VfsdHeader header;
    const std::string path(70'000, 'p');
    header.path = path;
    ASSERT_TRUE(container::write_vfsd_header(header, long_header).has_value());
    PayloadProducer producer;
    PayloadHeaderFuture future = probe_container_info(producer.payload());
    ASSERT_TRUE(producer.push(long_header).has_value());
    EXPECT_EQ(error_of(future.poll(context)), "pending");
    ASSERT_TRUE(producer.finish().has_value());
    EXPECT_EQ(error_of(future.poll(context)), "truncated wire buffer");
}

}  // namespace

namespace {

// What the binding does with the interpreter lock let go: threads work on copies of one body
// (unpacking Raw bytes, making the compressed form) while the holder keeps its own; the
// compressed form is made once for all of them. Run under ThreadSanitizer too.
TEST(Payload, CopiesOfOneBodyWorkedOnByManyThreads) {
    const body::CompressionInfo zstd{1, 0, 0, 1};
    // A 200000-byte string in an Stp with this CompressionInfo, so that both the wire form and the
    // unpacking have real work to do.
    const TempDataObject compressed = Stp{PackedValue(serialization::Value(serialization::Str{std::string(200000, 'c')})), 0, zstd};
    const Bytes wire = compressed.to_bytes()->value();
    Payload held = TempDataObject::raw(wire);
    // A snapshot of the raw body. Every thread unpacks from it, and commit_unpacked receives it
    // later.
    const TempDataObject before = *held.eager();

    // Each thread stores the address of the tail bytes from its own copy's wire_parts. Equal
    // addresses show that every copy's tail points into one buffer.
    std::vector<const std::uint8_t*> forms(8);
    std::vector<std::optional<TempDataObject>> unpacked(8);
    {
        // The jthreads join when the vector leaves scope at the closing brace, so the checks below
        // read results only after every thread has finished.
        std::vector<std::jthread> threads;
        for (std::size_t i = 0; i < forms.size(); ++i)
            threads.emplace_back([&, i] {
                // Each thread settles its own DeferredBody from the shared snapshot and
                // dereferences the checked result.
                unpacked[i] = *std::move(*body::DeferredBody::unpack(before)).settle_checked();
                forms[i] = TempDataObject(compressed).wire_parts()->tail.data();
            });
    }
    for (std::size_t i = 0; i < forms.size(); ++i) {
        EXPECT_EQ(forms[i], forms[0]) << i;
        ASSERT_TRUE(unpacked[i]) << i;
        EXPECT_EQ(*unpacked[i], compressed) << i;
    }
    // The body the unpack started from is passed along with the result, and afterwards the held
    // body equals the parsed container.
    held.commit_unpacked(before, std::move(*unpacked[0]));
    ASSERT_NE(held.eager(), nullptr);
    EXPECT_EQ(*held.eager(), compressed);
}

}  // namespace
