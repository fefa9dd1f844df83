/*
 * Tests the msgpack encoder. encode_value appends a value's smallest-form bytes to a caller's
 * buffer, and encoded_len adds the same length to a running total. The header writers emit single
 * headers, and encode_value_with_scratch and encode_value_to_vec encode through a ScratchBuffer
 * and return exact-size copies. exact_forms tabulates the expected spelling at every variant and
 * width boundary. The other tests cover refusals, the 512-level depth limit, growth when
 * appending, the capacity the scratch keeps, and use across threads and thread-exit destructors.
 */
#include "qzfastobjects/serialization/encoder.hpp"
#include "qzfastobjects/serialization/scratch_buffer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <thread>

#include "msgpack_test_support.hpp"
#include "tests/qzfastobjects/support/thread_exit.hpp"

namespace qzfastobjects::serialization {
namespace {

using namespace testing;

// Encodes at depth 0 into a fresh buffer. On failure it still returns the partial output, so the
// caller's byte comparison fails as well.
Bytes encode_ok(const Value& value) {
    Bytes out;
    auto status = encode_value(value, out, 0);
    EXPECT_TRUE(status.has_value()) << message(status.error());
    return out;
}

// If encoding unexpectedly succeeds, ExtraBytes is returned as an error no caller here expects, so
// the caller's comparison also fails.
MsgpackError encode_err(const Value& value) {
    Bytes out;
    auto status = encode_value(value, out, 0);
    EXPECT_FALSE(status.has_value());
    return status ? MsgpackError::ExtraBytes : status.error();
}

// encoded_len adds to total rather than setting it, which is why total starts at 0.
std::size_t len_of(const Value& value) {
    std::size_t total = 0;
    EXPECT_TRUE(encoded_len(value, 0, total).has_value());
    return total;
}

struct Form {
    const char* name;
    Value value;
    Bytes bytes;
};

U256 u256_of(std::uint8_t fill) {
    U256 id;
    id.bytes.fill(fill);
    return id;
}

// Cases sit on both sides of each width boundary. int 127 is the fixint 7F, while 128 needs CC 80.
// Non-negative signed values use unsigned forms. Timestamps take the 32-bit form when nanoseconds
// are 0 and seconds fit in 32 bits, and the 64-bit form for seconds below 2^34. Anything else,
// including negative seconds, takes the 96-bit form. Duplicate map keys, non-UTF-8 strings and
// unnormalised big integers are written exactly as given.
std::vector<Form> exact_forms() {
    const auto i = [](std::int64_t v) { return i64(v); };
    std::vector<Form> forms = {
        {"nil", Value(), hex("C0")},
        {"false", Value(false), hex("C2")},
        {"true", Value(true), hex("C3")},
        {"int 0", i(0), hex("00")},
        {"int 127", i(127), hex("7F")},
        {"int 128", i(128), hex("CC 80")},
        {"int 255", i(255), hex("CC FF")},
        {"int 256", i(256), hex("CD 01 00")},
        {"int 65535", i(65535), hex("CD FF FF")},
        {"int 65536", i(65536), hex("CE 00 01 00 00")},
        {"int 2^32-1", i(4294967295), hex("CE FF FF FF FF")},
        {"int 2^32", i(4294967296), hex("CF 00 00 00 01 00 00 00 00")},
        {"int max", i(std::numeric_limits<std::int64_t>::max()), hex("CF 7F FF FF FF FF FF FF FF")},
        {"int -1", i(-1), hex("FF")},
        {"int -32", i(-32), hex("E0")},
        {"int -33", i(-33), hex("D0 DF")},
        {"int -128", i(-128), hex("D0 80")},
        {"int -129", i(-129), hex("D1 FF 7F")},
        {"int -32768", i(-32768), hex("D1 80 00")},
        {"int -32769", i(-32769), hex("D2 FF FF 7F FF")},
        {"int -2^31", i(-2147483648LL), hex("D2 80 00 00 00")},
        {"int -2^31-1", i(-2147483649LL), hex("D3 FF FF FF FF 7F FF FF FF")},
        {"int min", i(std::numeric_limits<std::int64_t>::min()), hex("D3 80 00 00 00 00 00 00 00")},
        {"uint 5", Value(UInt{5}), hex("05")},
        {"uint 200", Value(UInt{200}), hex("CC C8")},
        {"uint 2^63", Value(UInt{1ULL << 63}), hex("CF 80 00 00 00 00 00 00 00")},
        {"uint max", Value(UInt{~0ULL}), hex("CF FF FF FF FF FF FF FF FF")},
        {"float 1.5", Value(1.5), hex("CB 3F F8 00 00 00 00 00 00")},
        {"float -0.0", Value(-0.0), hex("CB 80 00 00 00 00 00 00 00")},
        {"str empty", str(""), hex("A0")},
        {"str abc", str("abc"), hex("A3 61 62 63")},
        {"str 31", str(std::string(31, 'x')), concat(hex("BF"), repeat('x', 31))},
        {"str 32", str(std::string(32, 'x')), concat(hex("D9 20"), repeat('x', 32))},
        {"str 255", str(std::string(255, 'x')), concat(hex("D9 FF"), repeat('x', 255))},
        {"str 256", str(std::string(256, 'x')), concat(hex("DA 01 00"), repeat('x', 256))},
        {"str 65535", str(std::string(65535, 'x')), concat(hex("DA FF FF"), repeat('x', 65535))},
        {"str 65536", str(std::string(65536, 'x')), concat(hex("DB 00 01 00 00"), repeat('x', 65536))},
        {"str not utf-8", str("\xFF"), hex("A1 FF")},
        {"bin empty", bin({}), hex("C4 00")},
        {"bin 1", bin(hex("AB")), hex("C4 01 AB")},
        {"bin 255", bin(repeat(7, 255)), concat(hex("C4 FF"), repeat(7, 255))},
        {"bin 256", bin(repeat(7, 256)), concat(hex("C5 01 00"), repeat(7, 256))},
        {"bin 65536", bin(repeat(7, 65536)), concat(hex("C6 00 01 00 00"), repeat(7, 65536))},
        {"array empty", Value(Array{}), hex("90")},
        {"array 2", Value(Array{i(1), Value()}), hex("92 01 C0")},
        {"array 15", Value(Array(15)), concat(hex("9F"), repeat(0xC0, 15))},
        {"array 16", Value(Array(16)), concat(hex("DC 00 10"), repeat(0xC0, 16))},
        {"array 65536", Value(Array(65536)), concat(hex("DD 00 01 00 00"), repeat(0xC0, 65536))},
        {"map empty", Value(Map{}), hex("80")},
        {"map duplicate keys", Value(Map{{str("a"), i(1)}, {str("a"), i(2)}}), hex("82 A1 61 01 A1 61 02")},
        {"map 16", Value(Map(16)), concat(hex("DE 00 10"), repeat(0xC0, 32))},
        {"map 65536", Value(Map(65536)), concat(hex("DF 00 01 00 00"), repeat(0xC0, 131072))},
        {"timestamp zero", Value(Timestamp{0, 0}), hex("D6 FF 00 00 00 00")},
        {"timestamp 2^32-1 s", Value(Timestamp{0, 4294967295}), hex("D6 FF FF FF FF FF")},
        {"timestamp 1 ns", Value(Timestamp{1, 0}), hex("D7 FF 00 00 00 04 00 00 00 00")},
        {"timestamp 2^32 s", Value(Timestamp{0, 4294967296}), hex("D7 FF 00 00 00 01 00 00 00 00")},
        {"timestamp max ns 2^34-1 s", Value(Timestamp{999999999, (1LL << 34) - 1}),
         hex("D7 FF EE 6B 27 FF FF FF FF FF")},
        {"timestamp 2^34 s", Value(Timestamp{0, 1LL << 34}), hex("C7 0C FF 00 00 00 00 00 00 00 04 00 00 00 00")},
        {"timestamp -1 s", Value(Timestamp{0, -1}), hex("C7 0C FF 00 00 00 00 FF FF FF FF FF FF FF FF")},
        {"timestamp -1 s 5 ns", Value(Timestamp{5, -1}), hex("C7 0C FF 00 00 00 05 FF FF FF FF FF FF FF FF")},
        {"ext empty", ext(5, {}), hex("C7 00 05")},
        {"ext 1", ext(5, hex("AA")), hex("D4 05 AA")},
        {"ext 2", ext(5, hex("AA BB")), hex("D5 05 AA BB")},
        {"ext 3", ext(5, hex("01 02 03")), hex("C7 03 05 01 02 03")},
        {"ext 4", ext(127, repeat(1, 4)), concat(hex("D6 7F"), repeat(1, 4))},
        {"ext 8", ext(0, repeat(1, 8)), concat(hex("D7 00"), repeat(1, 8))},
        {"ext 16", ext(30, repeat(1, 16)), concat(hex("D8 1E"), repeat(1, 16))},
        {"ext 17", ext(30, repeat(1, 17)), concat(hex("C7 11 1E"), repeat(1, 17))},
        {"ext 255", ext(31, repeat(1, 255)), concat(hex("C7 FF 1F"), repeat(1, 255))},
        {"ext 256", ext(31, repeat(1, 256)), concat(hex("C8 01 00 1F"), repeat(1, 256))},
        {"ext 65536", ext(31, repeat(1, 65536)), concat(hex("C9 00 01 00 00 1F"), repeat(1, 65536))},
        {"bigint 0x80", Value(BigInt{hex("80")}), hex("D4 23 80")},
        {"bigint empty", Value(BigInt{}), hex("C7 00 23")},
        {"bigint unnormalised", Value(BigInt{hex("00 00 01")}), hex("C7 03 23 00 00 01")},
        {"u256 zeros", Value(u256_of(0)), concat(hex("C7 20 24"), repeat(0, 32))},
        {"u256 ones", Value(u256_of(0xFF)), concat(hex("C7 20 24"), repeat(0xFF, 32))},
        {"boxed nil", Value(Boxed(Value())), hex("D4 25 C0")},
        {"boxed str", Value(Boxed(str("ab"))), hex("C7 03 25 A2 61 62")},
        {"boxed boxed", Value(Boxed(Value(Boxed(Value())))), hex("C7 03 25 D4 25 C0")},
        {"boxed 16-byte inner", Value(Boxed(bin(repeat(9, 14)))), concat(hex("D8 25 C4 0E"), repeat(9, 14))},
    };
    return forms;
}

TEST(EncodeValue, WritesTheExactFormOfEveryVariantAndWidth) {
    // Bytes and encoded_len are checked together, so the length function cannot drift from the
    // writer.
    for (const Form& form : exact_forms()) {
        SCOPED_TRACE(form.name);
        Bytes out = encode_ok(form.value);
        EXPECT_EQ(out, form.bytes);
        EXPECT_EQ(len_of(form.value), form.bytes.size());
    }
}

TEST(EncodeValue, AppendsAfterWhatTheBufferHolds) {
    Bytes out = hex("01 02");
    // The two existing bytes must stay in front, untouched.
    ASSERT_TRUE(encode_value(str("hi"), out, 0).has_value());
    EXPECT_EQ(out, hex("01 02 A2 68 69"));
}

// Short encodings appended one at a time to a long vector, as a map writer appends its
// values: the vector reallocates (copying everything it holds) a few times in all, not once
// per value.
TEST(EncodeValue, ManyAppendsToALongVectorReallocateRarely) {
    // Each i % 100 is a one-byte positive fixint, so the final size is kHeld + kValues and each
    // appended byte equals i % 100. Growing 1 MiB by 100000 bytes may reallocate at most twice,
    // and capacity may not exceed twice the size. Counting the 0xAB filler checks that nothing
    // held was overwritten.
    constexpr std::size_t kHeld = std::size_t{1} << 20;
    constexpr int kValues = 100000;
    Bytes out(kHeld, 0xAB);
    const std::uint8_t* storage = out.data();
    std::size_t reallocations = 0;
    for (int i = 0; i < kValues; ++i) {
        ASSERT_TRUE(encode_value(i64(i % 100), out, 0).has_value());
        // A changed data pointer is the sign that the vector reallocated.
        if (out.data() != storage) {
            ++reallocations;
            storage = out.data();
        }
    }
    ASSERT_EQ(out.size(), kHeld + kValues);
    EXPECT_LE(reallocations, 2u);
    EXPECT_LE(out.capacity(), 2 * out.size());
    EXPECT_EQ(std::count(out.begin(), out.begin() + kHeld, 0xAB), static_cast<std::ptrdiff_t>(kHeld));
    for (int i = 0; i < kValues; ++i) ASSERT_EQ(out[kHeld + i], i % 100) << i;
}

TEST(EncodeValue, RefusesUnencodableValuesWithInvalidValue) {
    // Refused values: a timestamp with 10^9 or more nanoseconds, and ext types 128 and above (ext
    // 127 encodes in exact_forms). Refusals nested inside an array or a box propagate. encoded_len
    // must refuse the same values with the same error.
    const Value bad[] = {
        Value(Timestamp{1'000'000'000, 0}),
        Value(Timestamp{~0u, 5}),
        ext(128, {}),
        ext(200, hex("01")),
        Value(Array{i64(1), Value(Timestamp{1'000'000'000, 0})}),
        Value(Boxed(ext(255, {}))),
    };
    for (const Value& value : bad) {
        EXPECT_EQ(encode_err(value), MsgpackError::InvalidValue);
        std::size_t total = 0;
        auto status = encoded_len(value, 0, total);
        ASSERT_FALSE(status.has_value());
        EXPECT_EQ(status.error(), MsgpackError::InvalidValue);
    }
    EXPECT_EQ(message(MsgpackError::InvalidValue), "invalid value for msgpack encoding");
}

TEST(EncodeValue, LeavesPartialOutputOnFailure) {
    Bytes out;
    // The refused ext comes after the array header and the first element have been written, giving
    // "92 01".
    const Value value(Array{i64(1), ext(200, {})});
    ASSERT_FALSE(encode_value(value, out, 0).has_value());
    EXPECT_EQ(out, hex("92 01"));  // callers discard it; what matters is no stray junk past it
}

// Wraps depth boxes around nil. Depth 0 gives nil itself.
Value nested_boxes(std::size_t depth) {
    Value v;
    for (std::size_t i = 0; i < depth; ++i) v = Value(Boxed(std::move(v)));
    return v;
}

// Each level is a one-entry map with a nil key whose value is the next level down.
Value nested_maps(std::size_t depth) {
    Value v;
    for (std::size_t i = 0; i < depth; ++i) v = Value(Map{{Value(), std::move(v)}});
    return v;
}

// Exactly 512 levels encode. At 513, both encode_value and encoded_len fail with RecursionLimit.
// The last case wraps d - 1 arrays around an empty array, which counts as a level of its own.
TEST(EncodeValue, Accepts512NestedContainersAndRefusesThe513th) {
    struct Case {
        const char* name;
        Value (*make)(std::size_t);
    } cases[] = {
        {"arrays", [](std::size_t d) { return nested_arrays(d); }},
        {"maps", nested_maps},
        {"boxes", nested_boxes},
        {"arrays around an empty array", [](std::size_t d) { return nested_arrays(d - 1, Value(Array{})); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Value ok = c.make(512);
        Bytes out = encode_ok(ok);
        EXPECT_EQ(len_of(ok), out.size());

        const Value deep = c.make(513);
        EXPECT_EQ(encode_err(deep), MsgpackError::RecursionLimit);
        std::size_t total = 0;
        auto status = encoded_len(deep, 0, total);
        ASSERT_FALSE(status.has_value());
        EXPECT_EQ(status.error(), MsgpackError::RecursionLimit);
    }
    EXPECT_EQ(message(MsgpackError::RecursionLimit), "msgpack recursion limit exceeded");
}

// The depth argument counts containers already around the value. An array at depth 511 is the
// 512th level and is accepted, while at 512 it is refused. out accumulates across these calls.
TEST(EncodeValue, DepthArgumentCountsEnclosingContainers) {
    Bytes out;
    EXPECT_TRUE(encode_value(Value(Array{}), out, 511).has_value());
    EXPECT_FALSE(encode_value(Value(Array{}), out, 512).has_value());
    EXPECT_TRUE(encode_value(i64(1), out, 10'000).has_value());  // scalars are never refused
}

TEST(EncodedLen, MatchesEncodedLengthForRandomValues) {
    // A fixed seed makes any mismatch reproducible.
    RandomValues random(20240611);
    for (int n = 0; n < 2000; ++n) {
        const Value value = random.next();
        Bytes out = encode_ok(value);
        EXPECT_EQ(len_of(value), out.size());
    }
}

TEST(EncodedLen, AddsToTheRunningTotal) {
    std::size_t total = 100;
    ASSERT_TRUE(encoded_len(str("abc"), 0, total).has_value());
    // 100 + 4: the A3 header plus three bytes.
    EXPECT_EQ(total, 104u);
}

// Each writer appends after an EE marker byte, which checks that it appends rather than
// overwrites. Strings have an 8-bit-length form (D9) that arrays and maps lack, so str 32 is D9 20
// while array 16 is already DC.
TEST(HeaderWriters, WriteTheSmallestForm) {
    struct Case {
        void (*write)(Bytes&, std::uint32_t);
        std::uint32_t n;
        const char* bytes;
    } cases[] = {
        {write_array_header, 0, "90"},        {write_array_header, 15, "9F"},
        {write_array_header, 16, "DC 00 10"}, {write_array_header, 65536, "DD 00 01 00 00"},
        {write_map_header, 15, "8F"},         {write_map_header, 65535, "DE FF FF"},
        {write_map_header, 65536, "DF 00 01 00 00"},
        {write_str_header, 31, "BF"},         {write_str_header, 32, "D9 20"},
        {write_str_header, 256, "DA 01 00"},  {write_str_header, 0xFFFFFFFF, "DB FF FF FF FF"},
        {write_bin_header, 0, "C4 00"},       {write_bin_header, 65535, "C5 FF FF"},
        {write_bin_header, 65536, "C6 00 01 00 00"},
    };
    for (const Case& c : cases) {
        Bytes out = hex("EE");
        c.write(out, c.n);
        EXPECT_EQ(out, concat(hex("EE"), hex(c.bytes))) << c.bytes;
    }
}

// Fixext is chosen only for lengths 1, 2, 4, 8 and 16. Lengths 0, 3 and 32 use ext8. The type 30
// (1E) follows the length.
TEST(HeaderWriters, ExtHeaderPicksFixextOnlyForItsFiveSizes) {
    struct Case {
        std::size_t length;
        const char* bytes;
    } cases[] = {
        {0, "C7 00 1E"},  {1, "D4 1E"},    {2, "D5 1E"},          {3, "C7 03 1E"},        {4, "D6 1E"},
        {8, "D7 1E"},     {16, "D8 1E"},   {32, "C7 20 1E"},      {255, "C7 FF 1E"},      {256, "C8 01 00 1E"},
        {65535, "C8 FF FF 1E"}, {65536, "C9 00 01 00 00 1E"}, {0xFFFFFFFF, "C9 FF FF FF FF 1E"},
    };
    for (const Case& c : cases) {
        Bytes out;
        write_ext_header(out, 30, c.length);
        EXPECT_EQ(out, hex(c.bytes)) << c.length;
    }
}

TEST(EncodeValueToVec, ReturnsExactBytesAndKeepsTheScratchCapacity) {
    ScratchBuffer scratch;
    // Leaves 64 KiB claimed with one byte committed. The result must still be exactly A2 68 69,
    // with capacity 3 (an exact-size copy), and the scratch must keep its storage after both the
    // success and the failure.
    std::uint8_t* stale = scratch.claim(1 << 16);
    scratch.commit(stale + 1);  // stale content must not leak into the result
    const std::uint8_t* storage = scratch.data();
    auto result = encode_value_with_scratch(scratch, str("hi"));
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, hex("A2 68 69"));
    EXPECT_EQ(result->capacity(), 3u);
    EXPECT_EQ(scratch.data(), storage);

    auto failed = encode_value_with_scratch(scratch, ext(200, {}));
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error(), MsgpackError::InvalidValue);
    EXPECT_EQ(scratch.data(), storage);
}

// One huge encoding must not pin its memory for the thread's life: the buffer keeps what a
// stream of ordinary documents needs, and gives the rest back after the call.
TEST(EncodeValueToVec, KeepsAtMostAModestScratchCapacityAfterACall) {
    // Sizes below, above and far below the kept capacity. The expected size is payload plus
    // header: 5 bytes for bin32, 3 for bin16, 2 for bin8, so size 100 gives 102. After every call
    // the scratch must be empty and no larger than kKeptCapacity.
    const std::size_t kept = ScratchBuffer::kKeptCapacity;
    for (std::size_t size : {kept / 4, kept * 2, std::size_t{100}}) {
        SCOPED_TRACE(size);
        ScratchBuffer scratch;
        auto result = encode_value_with_scratch(scratch, bin(Bytes(size, 0x5A)));
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(result->size(), size + 5 - (size < 0x10000 ? 2 : 0) - (size < 0x100 ? 1 : 0));
        EXPECT_LE(scratch.capacity(), kept);
        EXPECT_EQ(scratch.size(), 0u);
    }
    // Runs on a fresh thread so its thread scratch starts unused. The + 5 expects a bin32 header.
    // After the large call, capacity must shrink back. A following encoding of half the kept size
    // must leave at least that much capacity kept.
    std::thread([&] {
        auto big = encode_value_to_vec(bin(Bytes(kept * 3, 0x5A)));
        ASSERT_TRUE(big.has_value());
        EXPECT_EQ(big->size(), kept * 3 + 5);
        EXPECT_LE(thread_scratch_capacity(), kept);
        auto small = encode_value_to_vec(str(std::string(kept / 2, 'q')));
        ASSERT_TRUE(small.has_value());
        EXPECT_GE(thread_scratch_capacity(), kept / 2);  // ordinary sizes stay warm
        EXPECT_LE(thread_scratch_capacity(), kept);
    }).join();
}

TEST(EncodeValueToVec, WorksOnEveryThreadAndRepeatedly) {
    // Alternates strings of 1000 to 1049 bytes (3-byte str16 header) with a one-byte integer on
    // three threads at once. The small result must hold only its own byte.
    auto run = [] {
        for (int i = 0; i < 50; ++i) {
            auto big = encode_value_to_vec(str(std::string(1000 + i, 'q')));
            ASSERT_TRUE(big.has_value());
            EXPECT_EQ(big->size(), 1000u + i + 3);
            auto small = encode_value_to_vec(i64(7));
            ASSERT_TRUE(small.has_value());
            EXPECT_EQ(*small, hex("07"));
        }
    };
    std::thread a(run), b(run);
    run();
    a.join();
    b.join();
}

// A thread-exit destructor encodes through a live buffer, whether it runs before the
// thread's scratch buffer is destroyed or after.
TEST(EncodeValueToVec, WorksFromThreadExitDestructors) {
    // value_or turns a failed encoding into a mismatch rather than an exception. Each kExitUses
    // entry runs the encoding at a different point during thread exit.
    const auto encodes = [] { return encode_value_to_vec(str("late")).value_or(Bytes{}) == hex("A4 6C 61 74 65"); };
    for (qzfastobjects::testing::ExitUse when : qzfastobjects::testing::kExitUses)
        EXPECT_TRUE(qzfastobjects::testing::used_at_thread_exit(when, encodes)) << when;
}

}  // namespace
}  // namespace qzfastobjects::serialization
