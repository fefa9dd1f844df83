/*
 * Drives every MessagePack decoding entry point against one table of expected outcomes: the owned
 * decoder, the view decoder, the checking decoder, the exact decoder and the typed decoder. Each
 * Case holds the input bytes, the options, and either a Value or a MsgpackError. expect_both runs
 * the owned decoder and, when ext_as_bin is set, the view decoder, converting the view to an owned
 * Value so both compare against the same expectation. It then asks check_value_exact for the same
 * accept or reject. Other tests cover the UTF-8 rules, the 1024-level nesting limit, huge declared
 * counts, decoding from a mid-buffer position, view pointers into the input, and the fixed error
 * texts.
 */
#include "qzfastobjects/serialization/decoder.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

#include "msgpack_test_support.hpp"

namespace qzfastobjects::serialization {
namespace {

using namespace testing;

constexpr std::int64_t kInt64Max = std::numeric_limits<std::int64_t>::max();

// Owned decoder with explicit options; the view decoder too when it can apply (views
// always turn opaque extension codes into bytes); and the checking decoder's verdict.
struct Outcome {
    std::optional<Value> value;
    // Only read when value is empty. ok() leaves this default in place, so it means nothing for
    // success cases.
    MsgpackError error = MsgpackError::ExtraBytes;
};

// On success the decoder must have consumed the whole input, because every case holds exactly one
// value. Trailing bytes would show up here as a pos mismatch.
Outcome decode_owned(const Bytes& bytes, DecodeOptions options) {
    std::size_t pos = 0;
    auto result = decode_value(bytes.data(), bytes.size(), pos, options);
    if (!result) return {std::nullopt, result.error()};
    EXPECT_EQ(pos, bytes.size());
    return {std::move(result).value()};
}

Outcome decode_view(const Bytes& bytes, bool raw_str) {
    std::size_t pos = 0;
    auto result = decode_value_view(bytes.data(), bytes.size(), pos, raw_str);
    if (!result) return {std::nullopt, result.error()};
    EXPECT_EQ(pos, bytes.size());
    // to_value copies the borrowed view into an owned Value, so view and owned results can be
    // compared with the same operator==.
    return {to_value(*result)};
}

void expect_both(const Bytes& bytes, DecodeOptions options, const Outcome& want) {
    const Outcome owned = decode_owned(bytes, options);
    std::vector<Outcome> got = {owned};
    if (options.ext_as_bin) got.push_back(decode_view(bytes, options.raw_str));
    for (const Outcome& o : got) {
        ASSERT_EQ(o.value.has_value(), want.value.has_value()) << (o.value ? "decoded" : message(o.error));
        if (want.value) {
            EXPECT_EQ(*o.value, *want.value);
        } else {
            EXPECT_EQ(o.error, want.error) << message(o.error);
        }
    }
    // check_value_exact yields no value, only accept or reject. It also has no ext_as_bin option,
    // so it runs for every case and must agree with the expected verdict and error.
    const auto checked = check_value_exact(bytes, options.raw_str);
    ASSERT_EQ(checked.has_value(), want.value.has_value()) << (checked ? "checked" : message(checked.error()));
    if (!checked) {
        EXPECT_EQ(checked.error(), want.error) << message(checked.error());
    }
}

Outcome ok(Value v) { return {std::move(v)}; }
Outcome err(MsgpackError e) { return {std::nullopt, e}; }

struct Case {
    Bytes bytes;
    Outcome want;
    // Default-constructed options are taken to mean ext_as_bin on. The cases that set .ext_as_bin
    // = false expect ext values where the default cases get bin.
    DecodeOptions options = {};
};

// Bytes 0 to 31 in order, matching the counting(32) payload the U256 cases and the view test put
// after ext code 0x24.
U256 u256_counting() {
    U256 id;
    for (std::size_t i = 0; i < 32; ++i) id.bytes[i] = static_cast<std::uint8_t>(i);
    return id;
}

Bytes counting(std::size_t n) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i);
    return b;
}

// Integers that fit in int64 decode as i64 whatever their wire width or signedness. Only uint64
// values above INT64_MAX become UInt. float32 and float64 encodings of 1.5 compare equal as the
// same Value. A reserved 0xC1 inside an array is still reported as ReservedMarker.
std::vector<Case> scalar_cases() {
    return {
        {hex("00"), ok(i64(0))},
        {hex("7F"), ok(i64(127))},
        {hex("E0"), ok(i64(-32))},
        {hex("FF"), ok(i64(-1))},
        {hex("CC FF"), ok(i64(255))},
        {hex("CD FF FF"), ok(i64(65535))},
        {hex("CE FF FF FF FF"), ok(i64(4294967295))},
        {hex("CF 7F FF FF FF FF FF FF FF"), ok(i64(kInt64Max))},
        {hex("CF 80 00 00 00 00 00 00 00"), ok(Value(UInt{1ULL << 63}))},
        {hex("CF FF FF FF FF FF FF FF FF"), ok(Value(UInt{~0ULL}))},
        {hex("D0 80"), ok(i64(-128))},
        {hex("D0 7F"), ok(i64(127))},
        {hex("D1 80 00"), ok(i64(-32768))},
        {hex("D2 80 00 00 00"), ok(i64(-2147483648LL))},
        {hex("D3 80 00 00 00 00 00 00 00"), ok(i64(std::numeric_limits<std::int64_t>::min()))},
        {hex("D3 00 00 00 00 00 00 00 05"), ok(i64(5))},
        {hex("CA 3F C0 00 00"), ok(Value(1.5))},
        {hex("CB 3F F8 00 00 00 00 00 00"), ok(Value(1.5))},
        {hex("C0"), ok(Value())},
        {hex("C2"), ok(Value(false))},
        {hex("C3"), ok(Value(true))},
        {hex("C1"), err(MsgpackError::ReservedMarker)},
        {hex("91 C1"), err(MsgpackError::ReservedMarker)},
    };
}

// With raw_str set, str formats decode as bin without any UTF-8 check. "A1 FF" therefore fails by
// default but yields bin(FF). bin formats are the same under both settings.
std::vector<Case> text_and_binary_cases() {
    return {
        {hex("A0"), ok(str(""))},
        {hex("A3 61 62 63"), ok(str("abc"))},
        {hex("D9 02 C3 A9"), ok(str("\xC3\xA9"))},
        {hex("DA 00 01 61"), ok(str("a"))},
        {hex("DB 00 00 00 01 61"), ok(str("a"))},
        {hex("A1 FF"), err(MsgpackError::InvalidUtf8)},
        {hex("A1 FF"), ok(bin(hex("FF"))), {.raw_str = true}},
        {hex("D9 01 61"), ok(bin(hex("61"))), {.raw_str = true}},
        {hex("C4 01 FF"), ok(bin(hex("FF")))},
        {hex("C4 01 FF"), ok(bin(hex("FF"))), {.raw_str = true}},
        {hex("C4 00"), ok(bin({}))},
        {hex("C5 00 02 01 02"), ok(bin(hex("01 02")))},
        {hex("C6 00 00 00 01 09"), ok(bin(hex("09")))},
    };
}

// Maps keep duplicate keys as separate entries, as "82 01 02 01 03" shows, and accept nil, arrays
// and maps as keys. Zero counts in the 16- and 32-bit forms give empty containers.
std::vector<Case> container_cases() {
    return {
        {hex("90"), ok(Value(Array{}))},
        {hex("80"), ok(Value(Map{}))},
        {hex("92 01 A1 61"), ok(Value(Array{i64(1), str("a")}))},
        {hex("DC 00 01 C0"), ok(Value(Array{Value()}))},
        {hex("DD 00 00 00 01 C0"), ok(Value(Array{Value()}))},
        {hex("DC 00 00"), ok(Value(Array{}))},
        {hex("DE 00 00"), ok(Value(Map{}))},
        {hex("82 01 02 01 03"), ok(Value(Map{{i64(1), i64(2)}, {i64(1), i64(3)}}))},
        {hex("81 C0 C0"), ok(Value(Map{{Value(), Value()}}))},
        {hex("81 91 01 80"), ok(Value(Map{{Value(Array{i64(1)}), Value(Map{})}}))},
        {hex("DE 00 01 90 90"), ok(Value(Map{{Value(Array{}), Value(Array{})}}))},
        {hex("DF 00 00 00 01 A1 6B 92 C2 C3"), ok(Value(Map{{str("k"), Value(Array{Value(false), Value(true)})}}))},
        {hex("93 91 90 81 80 90 C0"), ok(Value(Array{Value(Array{Value(Array{})}), Value(Map{{Value(Map{}), Value(Array{})}}), Value()}))},
    };
}

// In the 8-byte timestamp form the top 30 bits hold nanoseconds and the low 34 bits hold seconds,
// so all-ones gives 1,073,741,823 ns. That normalises to 1 s plus 73,741,823 ns, which lifts the
// seconds to 2^34. In the 12-byte form, 1,000,000,000 ns with -1 s becomes {0, 0}. Ext code 0x24
// must carry exactly 32 bytes to form a U256. Code 0x25 wraps one nested value. Codes 0x11, 0x1B
// and 0x1D turn into bin unless ext_as_bin is off. "D4 80" reports Truncated even though code 0x80
// is out of range.
std::vector<Case> extension_cases() {
    return {
        {hex("D6 FF FF FF FF FF"), ok(Value(Timestamp{0, 4294967295}))},
        {hex("D6 FF 00 00 00 00"), ok(Value(Timestamp{0, 0}))},
        {hex("D7 FF 00 00 00 04 00 00 00 00"), ok(Value(Timestamp{1, 0}))},
        // 8-byte form: nanoseconds 1,000,000,000 and seconds 5 carry into 6 seconds.
        {hex("D7 FF EE 6B 28 00 00 00 00 05"), ok(Value(Timestamp{0, 6}))},
        {hex("D7 FF FF FF FF FF FF FF FF FF"), ok(Value(Timestamp{73741823, (1LL << 34)}))},
        {hex("C7 0C FF 00 00 00 00 FF FF FF FF FF FF FF FF"), ok(Value(Timestamp{0, -1}))},
        {hex("C7 0C FF EE 6B 28 01 7F FF FF FF FF FF FF FE"), ok(Value(Timestamp{1, kInt64Max}))},
        {hex("C7 0C FF FF FF FF FF 7F FF FF FF FF FF FF FF"), ok(Value(Timestamp{294967295, kInt64Max}))},
        {hex("C7 0C FF 3B 9A CA 00 FF FF FF FF FF FF FF FF"), ok(Value(Timestamp{0, 0}))},
        {hex("D5 FF 00 00"), err(MsgpackError::InvalidTimestamp)},
        {hex("C7 00 FF"), err(MsgpackError::InvalidTimestamp)},
        {hex("D8 FF 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"), err(MsgpackError::InvalidTimestamp)},
        {hex("D4 80 00"), err(MsgpackError::ExtCodeRange)},
        {hex("C7 00 FE"), err(MsgpackError::ExtCodeRange)},
        {hex("D4 80"), err(MsgpackError::Truncated)},
        {concat(hex("C7 20 24"), counting(32)), ok(Value(u256_counting()))},
        {concat(hex("D8 24"), counting(16)), err(MsgpackError::InvalidValue)},
        {concat(hex("C7 1F 24"), counting(31)), err(MsgpackError::InvalidValue)},
        {hex("D4 23 FF"), ok(Value(BigInt{hex("FF")}))},
        {hex("C7 00 23"), ok(Value(BigInt{}))},
        {hex("D4 25 C0"), ok(Value(Boxed(Value())))},
        {hex("C7 03 25 D4 25 C0"), ok(Value(Boxed(Value(Boxed(Value())))))},
        {hex("D5 25 91 C0"), ok(Value(Boxed(Value(Array{Value()}))))},
        {hex("92 D4 25 01 02"), ok(Value(Array{Value(Boxed(i64(1))), i64(2)}))},
        {hex("C7 02 25 C0 C0"), err(MsgpackError::InvalidValue)},
        {hex("C7 00 25"), err(MsgpackError::Truncated)},
        {hex("C7 00 25 C0"), err(MsgpackError::InvalidValue)},
        {hex("C7 01 25 92 C0 C0"), err(MsgpackError::InvalidValue)},
        {hex("C7 05 25 C0"), err(MsgpackError::Truncated)},
        {hex("D4 11 AB"), ok(bin(hex("AB")))},
        {hex("D4 11 AB"), ok(ext(17, hex("AB"))), {.ext_as_bin = false}},
        {hex("D4 1B AB"), ok(bin(hex("AB")))},
        {hex("D4 1D AB"), ok(bin(hex("AB")))},
        {hex("D4 1D AB"), ok(ext(29, hex("AB"))), {.ext_as_bin = false}},
        {hex("D4 1C AB"), ok(ext(28, hex("AB")))},
        {hex("D4 10 AB"), ok(ext(16, hex("AB")))},
        {hex("D4 1E AB"), ok(ext(30, hex("AB")))},
        {hex("C7 00 7F"), ok(ext(127, {}))},
        {hex("C8 00 02 05 01 02"), ok(ext(5, hex("01 02")))},
        {hex("C9 00 00 00 01 05 01"), ok(ext(5, hex("01")))},
        {hex("D5 22 01 02"), ok(ext(34, hex("01 02")))},
    };
}

// Each entry stops short inside a header, a length field, a payload or a container's items. The
// last three declare near-maximal counts but supply only one or two items.
std::vector<Case> truncation_cases() {
    const char* cut[] = {
        "",          "CC",        "CD 00",          "CE 00 00 00",    "CF 00 00 00 00 00 00 00",
        "D0",        "D1 00",     "D2 00 00 00",    "D3 00",          "CA 00 00 00",
        "CB 00",     "A1",        "A3 61 62",       "D9",             "D9 02 61",
        "DA 00",     "DA 00 02 61", "DB 00 00 00",  "DB 00 00 00 01", "C4",
        "C4 01",     "C5 00",     "C5 00 01",       "C6 00 00 00",    "C6 00 00 00 02 00",
        "C7",        "C7 01",     "C7 01 05",       "C8 00",          "C8 00 02 05 00",
        "C9 00 00 00 01 05", "D4", "D4 05",         "D5 05 00",       "D6 05 00 00 00",
        "D7 05",     "D8 05 00 00 00 00 00 00 00 00 00 00 00 00 00 00", "91",
        "92 C0",     "81",        "81 C0",          "DC",             "DC 00",
        "DC 00 01",  "DD 00 00 00", "DD 00 00 00 02 C0", "DE 00",     "DE 00 01 C0",
        "DF 00 00 00", "DF 00 00 00 01 C0", "DC FF FF C0 C0", "DD FF FF FF FF C0",
        "DF FF FF FF FF C0 C0",
    };
    std::vector<Case> cases;
    for (const char* bytes : cut) cases.push_back({hex(bytes), err(MsgpackError::Truncated)});
    return cases;
}

void run_cases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        // Names the failing input in the gtest output, since the loop's cases share one test.
        SCOPED_TRACE(::testing::PrintToString(c.bytes));
        expect_both(c.bytes, c.options, c.want);
    }
}

TEST(DecodeValue, Scalars) { run_cases(scalar_cases()); }
TEST(DecodeValue, TextAndBinary) { run_cases(text_and_binary_cases()); }
TEST(DecodeValue, Containers) { run_cases(container_cases()); }
TEST(DecodeValue, Extensions) { run_cases(extension_cases()); }
TEST(DecodeValue, EveryTruncatedFormFailsWithTruncated) { run_cases(truncation_cases()); }

TEST(DecodeValue, ChecksUtf8Strictly) {
    // One example at each end of the 2-, 3- and 4-byte ranges, including the code points just
    // below and just above the surrogate block. There is also a long pure-ASCII string and a mixed
    // string.
    const char* valid[] = {"", "plain ascii text that is longer than eight bytes", "\xC2\x80", "\xDF\xBF",
                           "\xE0\xA0\x80", "\xED\x9F\xBF", "\xEE\x80\x80", "\xEF\xBF\xBF", "\xF0\x90\x80\x80",
                           "\xF4\x8F\xBF\xBF", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 done"};
    // Covers lone continuation bytes, overlong forms, surrogates, values above U+10FFFF, the
    // never-valid lead bytes F5 and FF, and sequences cut short or followed by a non-continuation
    // byte.
    const char* invalid[] = {"\x80", "\xBF", "\xC0\x80", "\xC1\xBF", "\xC2", "\xC2\x41", "\xE0\x80\x80",
                             "\xE0\x9F\xBF", "\xED\xA0\x80", "\xED\xBF\xBF", "\xE2\x82", "\xF0\x80\x80\x80",
                             "\xF0\x8F\xBF\xBF", "\xF4\x90\x80\x80", "\xF5\x80\x80\x80", "\xFF", "\xF0\x9F\x98"};
    auto encoded = [](std::string_view text) {
        Bytes out;
        EXPECT_TRUE(encode_value(str(std::string(text)), out, 0).has_value());
        return out;
    };
    for (const char* text : valid) expect_both(encoded(text), {}, ok(str(text)));
    for (const char* text : invalid) {
        SCOPED_TRACE(::testing::PrintToString(std::string(text)));
        expect_both(encoded(text), {}, err(MsgpackError::InvalidUtf8));
        // A bad byte anywhere in a long ASCII run is still found.
        for (std::size_t at : {0, 1, 7, 8, 9, 15, 16, 23}) {
            std::string padded = std::string(at, 'a') + text + std::string(24 - at, 'b');
            expect_both(encoded(padded), {}, err(MsgpackError::InvalidUtf8));
        }
    }
}

// Repeats one container header `depth` times, so each copy opens a new level inside the one
// before.
Bytes nested_prefix(std::size_t depth, std::string_view header) {
    Bytes out;
    const Bytes one = hex(header);
    for (std::size_t i = 0; i < depth; ++i) out.insert(out.end(), one.begin(), one.end());
    return out;
}

TEST(DecodeValue, Keeps1024ContainersOpenAndRefusesThe1025th) {
    struct Case {
        const char* name;
        Bytes bytes;
        bool ok;
    };
    // The limit is 1024 open containers. A 0x25 box counts as one level: 1023 arrays around a box
    // pass, 1024 fail. "wide then deep" shows that siblings do not add depth. For 5000 array32
    // headers with no items, the depth error wins over truncation.
    const Case cases[] = {
        {"arrays", concat(nested_prefix(1024, "91"), hex("C0")), true},
        {"arrays one too deep", concat(nested_prefix(1025, "91"), hex("C0")), false},
        {"around an empty array", concat(nested_prefix(1024, "91"), hex("90")), true},
        {"around an empty map", concat(nested_prefix(1024, "81 C0"), hex("80")), true},
        {"maps one too deep", concat(nested_prefix(1025, "81 C0"), hex("C0")), false},
        {"boxed innermost", concat(nested_prefix(1023, "91"), hex("D4 25 C0")), true},
        {"boxed one too deep", concat(nested_prefix(1024, "91"), hex("D4 25 C0")), false},
        {"wide then deep", concat(concat(hex("DC 00 02"), nested_prefix(1023, "91")), hex("C0 C0")), true},
        {"truncated past the limit", nested_prefix(5000, "DD FF FF FF FF"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool view : {false, true}) {
            std::size_t pos = 0;
            std::optional<MsgpackError> error;
            if (view) {
                auto r = decode_value_view(c.bytes.data(), c.bytes.size(), pos);
                if (!r) error = r.error();
            } else {
                auto r = decode_value(c.bytes.data(), c.bytes.size(), pos);
                if (!r) error = r.error();
            }
            EXPECT_EQ(!error.has_value(), c.ok);
            const auto checked = check_value_exact(c.bytes, false);
            EXPECT_EQ(checked.has_value(), c.ok);
            if (error) {
                // Every rejection in this table must be RecursionLimit, never Truncated or any
                // other error.
                EXPECT_EQ(*error, MsgpackError::RecursionLimit) << message(*error);
            }
        }
    }
    const Bytes bytes = concat(nested_prefix(1024, "91"), hex("C0"));
    std::size_t pos = 0;
    // nested_arrays builds the expected value for 1024 single-element arrays around nil,
    // confirming the deepest allowed input decodes in full and not just without error.
    EXPECT_EQ(*decode_value(bytes.data(), bytes.size(), pos), nested_arrays(1024));
}

TEST(DecodeValue, HugeDeclaredCountsFailCheaplyWhenTheInputRunsOut) {
    // Each header announces 2^32-1 items; without bounded preallocation this would ask for
    // terabytes.
    for (const char* header : {"DD FF FF FF FF", "DF FF FF FF FF"}) {
        // 1000 levels stay under the depth limit, so the input running out has to be what stops
        // the decoder.
        const Bytes bytes = nested_prefix(1000, header);
        std::size_t pos = 0;
        auto r = decode_value(bytes.data(), bytes.size(), pos);
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error(), MsgpackError::Truncated);
    }
}

TEST(DecodeValue, ReadsOneValueFromThePositionAndStopsAfterIt) {
    // Starting at pos 1, the decoder reads the array "92 01 02" and stops at pos 4. It never
    // reaches the reserved C1 at the end.
    const Bytes bytes = hex("C0 92 01 02 C1");
    std::size_t pos = 1;
    auto r = decode_value(bytes.data(), bytes.size(), pos);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(*r, Value(Array{i64(1), i64(2)}));
    EXPECT_EQ(pos, 4u);

    pos = 1;
    auto v = decode_value_view(bytes.data(), bytes.size(), pos);
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(pos, 4u);

    // pos equal to the buffer size means no bytes are left, which is reported as Truncated.
    pos = 5;
    auto past = decode_value(bytes.data(), bytes.size(), pos);
    ASSERT_FALSE(past.has_value());
    EXPECT_EQ(past.error(), MsgpackError::Truncated);
}

TEST(DecodeValueView, PointsIntoTheInput) {
    // Offsets in the input are: string text at 2, bin byte at 6, ext payload at 9 (after D4 and
    // code 05), and U256 bytes at 13 (after C7, length 20, code 24). Each view must point at those
    // exact addresses instead of at a copy.
    const Bytes bytes = concat(hex("94 A2 68 69 C4 01 07 D4 05 08 C7 20 24"), counting(32));
    std::size_t pos = 0;
    auto r = decode_value_view(bytes.data(), bytes.size(), pos);
    ASSERT_TRUE(r.has_value());
    const auto& items = r->as<view::Array>();
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].as<view::Str>().text.data(), reinterpret_cast<const char*>(bytes.data() + 2));
    EXPECT_EQ(items[1].as<view::Bin>().bytes.data(), bytes.data() + 6);
    EXPECT_EQ(items[2].as<view::Ext>().payload.data(), bytes.data() + 9);
    EXPECT_EQ(items[3].as<view::U256>().bytes, bytes.data() + 13);
}

TEST(DecodeValueExact, RequiresTheValueToEndAtTheEnd) {
    struct Case {
        const char* bytes;
        bool raw_str;
        std::optional<Value> value;
        MsgpackError error;
    } cases[] = {
        {"C0", false, Value(), {}},
        {"C0 C0", false, std::nullopt, MsgpackError::ExtraBytes},
        {"", false, std::nullopt, MsgpackError::Truncated},
        {"A1 FF C0", false, std::nullopt, MsgpackError::InvalidUtf8},  // its own error first
        {"A1 FF", true, bin(hex("FF")), {}},
        {"D4 11 AB", false, bin(hex("AB")), {}},
        {"91 C0 C0", false, std::nullopt, MsgpackError::ExtraBytes},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        const Bytes bytes = hex(c.bytes);
        auto r = decode_value_exact(bytes, c.raw_str);
        ASSERT_EQ(r.has_value(), c.value.has_value());
        auto checked = check_value_exact(bytes, c.raw_str);
        ASSERT_EQ(checked.has_value(), c.value.has_value());
        if (!checked) {
            EXPECT_EQ(checked.error(), c.error);
        }
        if (c.value) {
            EXPECT_EQ(*r, *c.value);
        } else {
            EXPECT_EQ(r.error(), c.error);
        }
    }
    EXPECT_EQ(message(MsgpackError::ExtraBytes), "extra bytes after msgpack value");
}

TEST(DecodeTypedValue, SpeaksWireError) {
    // Empty input is not an error here: the typed decoder returns an empty Map.
    EXPECT_EQ(*decode_typed_value({}), Value(Map{}));
    EXPECT_EQ(*decode_typed_value(hex("A1 61")), str("a"));
    EXPECT_EQ(*decode_typed_value(hex("D4 11 AB")), bin(hex("AB")));

    // Truncation maps to WireError::truncated(). Every other MsgpackError, including extra bytes,
    // reserved markers and bad UTF-8, collapses into this single invalid error.
    const WireError invalid = WireError::invalid("typed msgpack value");
    EXPECT_EQ(decode_typed_value(hex("C0 C0")).error(), invalid);
    EXPECT_EQ(decode_typed_value(hex("C1")).error(), invalid);
    EXPECT_EQ(decode_typed_value(hex("A1 FF")).error(), invalid);
    EXPECT_EQ(decode_typed_value(hex("DC 00")).error(), WireError::truncated());
    EXPECT_EQ(decode_typed_value(hex("DC 00")).error().message(), "truncated wire buffer");
    EXPECT_EQ(decode_typed_value(hex("C0 C0")).error().message(), "invalid wire data: typed msgpack value");
}

TEST(ErrorMessages, AreTheFixedTexts) {
    EXPECT_EQ(message(MsgpackError::Truncated), "truncated msgpack data");
    EXPECT_EQ(message(MsgpackError::ReservedMarker), "reserved msgpack marker 0xc1");
    EXPECT_EQ(message(MsgpackError::InvalidUtf8), "invalid utf-8 in msgpack str");
    EXPECT_EQ(message(MsgpackError::InvalidTimestamp), "invalid msgpack timestamp payload");
    EXPECT_EQ(message(MsgpackError::ExtCodeRange), "msgpack ext code must be 0..=127");
}

}  // namespace
}  // namespace qzfastobjects::serialization
