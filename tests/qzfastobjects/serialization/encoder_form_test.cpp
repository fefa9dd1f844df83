// check_value_encoder_form: bytes are in encoder form exactly when encoding what they decode
// to gives them back.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "msgpack_test_support.hpp"

namespace qzfastobjects::serialization {
namespace {

using namespace testing;

// What the encoder writes for the value `bytes` hold; nullopt when it refuses the value.
std::optional<Bytes> encoded_again(const Bytes& bytes) {
    // Decodes with the exact decoder, passing the same false flag as every call in these tests. A
    // case whose bytes do not decode is a broken case, so it is reported before nullopt is
    // returned.
    auto value = decode_value_exact(bytes, false);
    EXPECT_TRUE(value.has_value()) << to_hex(bytes);
    if (!value) return std::nullopt;
    // The encoder can refuse a value that decodes, for example one nested deeper than it accepts
    // (see DepthOfTheEncoder). That refusal becomes nullopt, so callers can expect it.
    auto again = encode_value_to_vec(*value);
    if (!again) return std::nullopt;
    return *again;
}

// Checks three things for one input. The check must succeed. Its verdict must be true exactly when
// the expected encoder output equals the input. A real decode-then-encode must agree with the
// expectation, both in whether it succeeds and in its bytes. A nullopt expectation never equals
// the bytes, so a value the encoder refuses must get a false verdict.
void expect_form(const std::string& why, const Bytes& bytes, const std::optional<Bytes>& encoder_bytes) {
    const auto verdict = check_value_encoder_form(bytes);
    // ASSERT ends the case on an error, because the next line dereferences the verdict.
    ASSERT_TRUE(verdict.has_value()) << why << ": " << message(verdict.error());
    EXPECT_EQ(*verdict, encoder_bytes == bytes) << why;
    const auto again = encoded_again(bytes);
    EXPECT_EQ(again.has_value(), encoder_bytes.has_value()) << why;
    if (again && encoder_bytes) {
        // Hex strings put both byte sequences into a readable failure message.
        EXPECT_EQ(to_hex(*again), to_hex(*encoder_bytes)) << why;
    }
}

// The sentinel is "=", which no hex spelling can contain, so it cannot be confused with a real
// expected encoding.
constexpr const char* kKept = "=";

// Each case pairs one msgpack spelling with what the encoder writes for its value. Forms wider
// than needed shrink. Float 32 widens to float 64. Signed forms holding non-negative values become
// unsigned. Ext types 17 and 29 come back as bin. Nanoseconds past a second carry: in D7 FF EE 6B
// 28 14 00 00 00 05, the top 30 bits give 1000000005 ns with 5 s, which re-encodes as 5 ns and 6
// s.
TEST(EncoderForm, EachFormKeptOrRewritten) {
    // 32 bytes, the payload length the u256 cases use.
    const Bytes id(32, 0xAB);
    const struct Case {
        const char* why;
        Bytes bytes;
        std::string encoder;  // kKept: the bytes themselves
    } cases[] = {
        {"fixint", hex("05"), kKept},
        {"uint8 of a fixint", hex("CC 05"), "05"},
        {"uint8", hex("CC 80"), kKept},
        {"uint16 of a uint8", hex("CD 00 FF"), "CC FF"},
        {"uint32 of a uint16", hex("CE 00 00 FF FF"), "CD FF FF"},
        {"uint64 of a fixint", hex("CF 00 00 00 00 00 00 00 05"), "05"},
        {"uint64 at 2^63", hex("CF 80 00 00 00 00 00 00 00"), kKept},
        {"int8 of a positive fixint", hex("D0 05"), "05"},
        {"int8 of a negative fixint", hex("D0 E0"), "E0"},
        {"int8", hex("D0 DF"), kKept},
        {"int16 of 32767, as wide as uint16", hex("D1 7F FF"), "CD 7F FF"},
        {"int16 of an int8", hex("D1 FF 80"), "D0 80"},
        {"int32 of 65536, as wide as uint32", hex("D2 00 01 00 00"), "CE 00 01 00 00"},
        {"int64 of 2^32, as wide as uint64", hex("D3 00 00 00 01 00 00 00 00"), "CF 00 00 00 01 00 00 00 00"},
        {"int64 of -1", hex("D3 FF FF FF FF FF FF FF FF"), "FF"},
        {"int64 at its least", hex("D3 80 00 00 00 00 00 00 00"), kKept},
        {"float 32", hex("CA 3F C0 00 00"), "CB 3F F8 00 00 00 00 00 00"},
        {"float 64", hex("CB 3F F8 00 00 00 00 00 00"), kKept},
        {"str8 of a fixstr", hex("D9 03 61 62 63"), "A3 61 62 63"},
        {"fixstr", hex("A3 61 62 63"), kKept},
        {"str16 of a str8", concat(hex("DA 00 20"), repeat('x', 32)), to_hex(concat(hex("D9 20"), repeat('x', 32)))},
        {"bin16 of a bin8", hex("C5 00 01 AB"), "C4 01 AB"},
        {"bin32, empty", hex("C6 00 00 00 00"), "C4 00"},
        {"bin8", hex("C4 01 AB"), kKept},
        {"array16, empty", hex("DC 00 00"), "90"},
        {"array32 of one", hex("DD 00 00 00 01 05"), "91 05"},
        {"array inside an array", hex("91 DC 00 00"), "91 90"},
        {"map16, empty", hex("DE 00 00"), "80"},
        {"map32 of one", hex("DF 00 00 00 01 A1 6B C0"), "81 A1 6B C0"},
        {"a wide key", hex("82 A1 61 01 D9 01 6B 05"), "82 A1 61 01 A1 6B 05"},
        {"a wide value after a kept one", hex("92 A1 61 CC 01"), "92 A1 61 01"},
        {"ext 17 reads as bytes", hex("D4 11 AB"), "C4 01 AB"},
        {"ext 29 reads as bytes", hex("C7 03 1D 01 02 03"), "C4 03 01 02 03"},
        {"ext 28 passes through", hex("D4 1C AB"), kKept},
        {"ext8 of a fixext", hex("C7 01 1C AB"), "D4 1C AB"},
        {"ext16, empty", hex("C8 00 00 05"), "C7 00 05"},
        {"ext8, empty", hex("C7 00 05"), kKept},
        {"timestamp 32", hex("D6 FF 00 00 00 01"), kKept},
        {"timestamp 64 of a 32", hex("D7 FF 00 00 00 00 00 00 00 01"), "D6 FF 00 00 00 01"},
        {"timestamp 64", hex("D7 FF 00 00 00 04 00 00 00 01"), kKept},
        {"timestamp 64, nanoseconds carried", hex("D7 FF EE 6B 28 14 00 00 00 05"), "D7 FF 00 00 00 14 00 00 00 06"},
        {"timestamp 96 of a 32", hex("C7 0C FF 00 00 00 00 00 00 00 00 00 00 00 01"), "D6 FF 00 00 00 01"},
        {"timestamp 96 of a 64", hex("C7 0C FF 00 00 00 01 00 00 00 00 00 00 00 01"),
         "D7 FF 00 00 00 04 00 00 00 01"},
        {"timestamp 96, before 1970", hex("C7 0C FF 00 00 00 00 FF FF FF FF FF FF FF FF"), kKept},
        {"big integer in ext8", hex("C7 01 23 80"), "D4 23 80"},
        {"big integer", hex("D4 23 80"), kKept},
        {"u256", concat(hex("C7 20 24"), id), kKept},
        {"u256 in ext16", concat(hex("C8 00 20 24"), id), to_hex(concat(hex("C7 20 24"), id))},
        {"boxed nil", hex("D4 25 C0"), kKept},
        {"boxed in ext8", hex("C7 01 25 C0"), "D4 25 C0"},
        {"boxed wide integer", hex("D5 25 CC 05"), "D4 25 05"},
        {"box in a box", hex("C7 03 25 D4 25 C0"), kKept},
        {"box in ext16", hex("C8 00 03 25 D4 25 C0"), "C7 03 25 D4 25 C0"},
        {"a wide box in a box", hex("D6 25 C7 01 25 C0"), "C7 03 25 D4 25 C0"},
    };
    for (const Case& c : cases) {
        // encoder is a std::string, so the comparison with kKept is by content, and every other
        // entry is parsed as hex.
        expect_form(c.why, c.bytes, c.encoder == kKept ? c.bytes : hex(c.encoder));
    }
}

// 512 nested containers encode and 513 do not: an empty one and a box count as one.
TEST(EncoderForm, DepthOfTheEncoder) {
    // Each case wraps depth copies of opener around leaf, outermost first. An empty-container leaf
    // or a box leaf adds one level, so 511 arrays around 90 make 512 levels. In "81 C0" each level
    // is a one-entry map with a nil key. The array16 case is refused at 513 even though its bytes
    // are not in encoder form anyway.
    const struct Case {
        std::size_t depth;
        const char* opener;
        const char* leaf;
        bool encodes;
    } cases[] = {
        {512, "91", "C0", true},      {513, "91", "C0", false},  {511, "91", "90", true},
        {512, "91", "90", false},     {511, "81 C0", "80", true}, {512, "81 C0", "80", false},
        {511, "91", "D4 25 C0", true}, {512, "91", "D4 25 C0", false},
        {513, "DC 00 01", "C0", false}, {1024, "91", "C0", false},
    };
    for (const Case& c : cases) {
        Bytes bytes;
        for (std::size_t i = 0; i < c.depth; ++i) bytes = concat(bytes, hex(c.opener));
        bytes = concat(bytes, hex(c.leaf));
        const std::string why = std::to_string(c.depth) + " x " + c.opener + " around " + c.leaf;
        // A refused depth expects nullopt and a false verdict. encoded_again still requires the
        // bytes to decode, so these cases also show the decoder accepting depths the encoder
        // refuses, up to 1024.
        expect_form(why, bytes, c.encodes ? std::optional<Bytes>(bytes) : std::nullopt);
    }
}

TEST(EncoderForm, ErrorsAreTheChecksOwn) {
    // Each input is one that check_value_exact rejects, and the ASSERT below enforces that.
    for (const char* text : {"", "C1", "C0 C0", "92 01", "A1 FF", "D5 FF 00 00", "D4 80 00", "C7 02 25 C0 C0"}) {
        const Bytes bytes = hex(text);
        const auto verdict = check_value_encoder_form(bytes);
        const auto checked = check_value_exact(bytes, false);
        ASSERT_FALSE(verdict.has_value()) << text;
        // The encoder-form check must report exactly the exact check's error, not one of its own.
        EXPECT_EQ(verdict.error(), checked.error()) << text;
    }
}

TEST(EncoderForm, EncodedValuesAreKept) {
    // A fixed seed makes any failing value reproducible.
    RandomValues random(0xF0F0);
    for (int n = 0; n < 2000; ++n) {
        const auto bytes = encode_value_to_vec(random.next());
        ASSERT_TRUE(bytes.has_value());
        const auto verdict = check_value_encoder_form(*bytes);
        // Testing has_value first makes an error fail the expectation rather than dereference an
        // empty result.
        EXPECT_TRUE(verdict.has_value() && *verdict) << to_hex(*bytes);
    }
}

// Any other spelling of a value is found, and so are mutations of it that still decode.
TEST(EncoderForm, RespelledAndMutatedValuesAreFound) {
    RandomValues random(0xAB1E);
    Respeller respell(0xAB1E);
    // Mutations draw from their own generator, so they do not shift the sequence of values or
    // respellings.
    std::mt19937 rng(7);
    int mutated_valid = 0;
    for (int n = 0; n < 2000; ++n) {
        const Value value = random.next();
        // Dereferenced unchecked: this relies on the random values being encodable, which
        // EncodedValuesAreKept asserts.
        const Bytes canonical = *encode_value_to_vec(value);
        Bytes bytes = respell.spell(value);
        const auto decoded = decode_value_exact(bytes, false);
        ASSERT_TRUE(decoded.has_value() && *decoded == value) << to_hex(bytes);
        // The prefix of 200 characters keeps failure messages short for large values.
        expect_form(to_hex(bytes).substr(0, 200), bytes, canonical);

        // Overwrites one random byte with a random value. The index is valid because every
        // encoding has at least one byte.
        bytes[rng() % bytes.size()] = static_cast<std::uint8_t>(rng());
        // Mutants that no longer decode are skipped. The rest expect whatever the encoder makes of
        // their new value, including a refusal.
        if (!check_value_exact(bytes, false)) continue;
        ++mutated_valid;
        expect_form("mutated " + to_hex(bytes).substr(0, 200), bytes, encoded_again(bytes));
    }
    // Ensures the mutation path really runs: at least 200 of the 2000 mutants must still decode.
    EXPECT_GT(mutated_valid, 200);
}

}  // namespace
}  // namespace qzfastobjects::serialization
