// STP, ITP and DMP: the containers whose payload is one thing.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "qzfastobjects/body/dmp.hpp"
#include "qzfastobjects/body/itp.hpp"
#include "qzfastobjects/body/stp.hpp"
#include "tests/qzfastobjects/body/body_test_support.hpp"

namespace {

using namespace qzfastobjects::body;
using namespace qzfastobjects::body::testing;
namespace serialization = qzfastobjects::serialization;

// CompressionInfo fields run on, use_map, alg, level, as the case names in RefusalOrder show. This
// one sets on with level code 2, which is also what Itp::make is expected to choose for standard
// code 9.
const CompressionInfo kZstd2{1, 0, 0, 2};

Interpretator standard(std::uint16_t code) { return Interpretator::standard(code); }
Interpretator custom(std::string name) { return Interpretator::custom(std::move(name)); }

// Each expected container starts with 00 02, then the version, the flag byte and the msgpack
// payload. The flag byte puts on at 80, use_map at 40, alg times 4 and level below that:
// {0,1,15,3} gives 40 + 3C + 3 = 7F, and kZstd2 gives 80 + 2 = 82. The version's first byte tells
// its width: 64 no longer fits the one-byte form and is written 40 40, while 2^62 - 1 fills eight
// bytes.
TEST(StpEncode, Forms) {
    const struct Case {
        const char* why;
        Stp stp;
        Bytes expected;
    } cases[] = {
        {"nil, compression absent", {PackedValue(nil()), 0, std::nullopt}, hex("00 02 00 00 C0")},
        {"nil, use_map without on is only a flag", {PackedValue(nil()), 0, CompressionInfo{0, 1, 0, 0}}, hex("00 02 00 40 C0")},
        {"on clear keeps every other field", {PackedValue(nil()), 0, CompressionInfo{0, 1, 15, 3}}, hex("00 02 00 7F C0")},
        {"zstd at level code 2", {PackedValue(nil()), 0, kZstd2}, with_frame(hex("00 02 00 82"), kZstd2, hex("C0"))},
        {"two-byte version", {PackedValue(num(1)), 64, std::nullopt}, hex("00 02 40 40 00 01")},
        {"largest version", {PackedValue(nil()), (std::uint64_t{1} << 62) - 1, std::nullopt},
         hex("00 02 FF FF FF FF FF FF FF FF 00 C0")},
        {"a map payload", {PackedValue(Value(serialization::Map{{str("a"), num(1)}})), 3, std::nullopt}, hex("00 02 03 00 81 A1 61 01")},
    };
    // hex_of spells an encode error as "error ...", so a refusal is reported as a readable
    // mismatch.
    for (const auto& c : cases) EXPECT_EQ(hex_of(c.stp.encode()), to_hex(c.expected)) << c.why;
}

// ITP writes 00 01, then the two-byte standard code (01 for a custom name, followed by the name's
// length and bytes), the version, the flag byte and the payload as it is. Itp::make picks the
// compression from the code, while an Itp built with explicit compression keeps that compression.
// A version of 300 is written as 4000 + 12C = 41 2C.
TEST(ItpEncode, Forms) {
    const Bytes text = {'h', 'i'};
    const struct Case {
        const char* why;
        Itp itp;
        Bytes expected;
    } cases[] = {
        {"png is stored as is", Itp::make(standard(44), text), concat(hex("00 01 00 2C 00 00"), text)},
        {"txt defaults to zstd level code 2", Itp::make(standard(9), text),
         with_frame(hex("00 01 00 09 00 82"), kZstd2, text)},
        {"a custom name is stored as is", Itp::make(custom("bin"), text),
         concat(hex("00 01 00 01 03 62 69 6E 00 00"), text)},
        {"a custom name spelling a standard one stays custom", Itp::make(custom("txt"), text),
         concat(hex("00 01 00 01 03 74 78 74 00 00"), text)},
        {"given compression beats the default", Itp{text, standard(9), 0, CompressionInfo{}},
         concat(hex("00 01 00 09 00 00"), text)},
        {"code 100 is written, stored as is", Itp::make(standard(100), text), concat(hex("00 01 00 64 00 00"), text)},
        {"code 65535", Itp::make(standard(65535), {}), hex("00 01 FF FF 00 00")},
        {"interpretatorVersion", Itp{{}, standard(44), 300, std::nullopt}, hex("00 01 00 2C 41 2C 00")},
    };
    for (const auto& c : cases) EXPECT_EQ(hex_of(c.itp.encode()), to_hex(c.expected)) << c.why;
}

// Dmp::make's last argument becomes the byte after 00 05. The length-prefixed schema name, the
// version and the flag byte follow it. make can fail, hence the dereference.
TEST(DmpEncode, Forms) {
    const struct Case {
        const char* why;
        Dmp dmp;
        Bytes expected;
    } cases[] = {
        {"uncompressed", *Dmp::make("s", PackedValue(nil()), 0, std::nullopt, 7), hex("00 05 07 01 73 00 00 C0")},
        {"compressed", *Dmp::make("ab", PackedValue(num(5)), 2, kZstd2, 0), with_frame(hex("00 05 00 02 61 62 02 82"), kZstd2, hex("05"))},
    };
    for (const auto& c : cases) EXPECT_EQ(hex_of(c.dmp.encode()), to_hex(c.expected)) << c.why;
}

// Writing refuses in a fixed order: a flag field beyond its width first (after the value is
// encoded when it will be compressed), then what compress_body cannot do.
TEST(Encode, RefusalOrder) {
    const std::string too_large = WireError::too_large().debug();
    // {2,0,0,0} counts as compressed for this order: because on is nonzero, an unencodable payload
    // fails before the width check. With on clear, the width check on use_map comes first.
    const struct Case {
        const char* why;
        Value payload;
        CompressionInfo compression;
        std::string expected;
    } cases[] = {
        {"on above 1", nil(), {2, 0, 0, 0}, too_large},
        {"use_map above 1", nil(), {0, 2, 0, 0}, too_large},
        {"alg above 15", nil(), {1, 0, 16, 0}, too_large},
        {"level above 3", nil(), {0, 0, 0, 4}, too_large},
        {"map compression", nil(), {1, 1, 0, 0}, invalid("pretrained map compression not implemented")},
        {"another algorithm", nil(), {1, 0, 1, 0}, invalid("unknown compression algorithm code")},
        {"bad value, compressed: the value first", unencodable(), {2, 0, 0, 0}, invalid("bad msgpack payload")},
        {"bad value, uncompressed: the header first", unencodable(), {0, 2, 0, 0}, too_large},
        {"bad value, uncompressed", unencodable(), {0, 0, 0, 0}, invalid("bad msgpack payload")},
    };
    // STP and DMP must refuse in the same way for each case.
    for (const auto& c : cases) {
        EXPECT_EQ(error_of(Stp{PackedValue(c.payload), 0, c.compression}.encode()), c.expected) << "STP " << c.why;
        EXPECT_EQ(error_of(Dmp::make("s", PackedValue(c.payload), 0, c.compression, 0)->encode()), c.expected) << "DMP " << c.why;
    }
    // ITP standard codes 0 and 1 are refused at write time; when reading, code 1 introduces a
    // custom name and code 0 has an error of its own.
    EXPECT_EQ(error_of(Itp::make(standard(1), {}).encode()), invalid("ITP standard code must be >= 2"));
    EXPECT_EQ(error_of(Itp::make(standard(0), {}).encode()), invalid("ITP standard code must be >= 2"));
    EXPECT_EQ(error_of(Itp({}, standard(44), 0, CompressionInfo{1, 0, 1, 0}).encode()),
              invalid("unknown compression algorithm code"));
    // ITP applies the same width check to the level field.
    EXPECT_EQ(error_of(Itp({}, standard(44), 0, CompressionInfo{0, 0, 0, 4}).encode()), too_large);
}

// Each row gives the expected outcome for the STP, ITP and DMP decoders: "-" means that decoder is
// not tried, and "ok" means it succeeds. Reading accepts fewer standard codes than writing: 71
// reads, while 72 and 100 are refused, although ItpEncode writes 100.
TEST(Decode, HeaderAndPayloadErrors) {
    // A zstd frame with no header in front, appended below to a DMP header.
    const Bytes zstd_c0 = with_frame({}, kZstd2, hex("C0"));
    const struct Case {
        const char* why;
        Bytes bytes;
        std::string stp, itp, dmp;
    } cases[] = {
        {"no payload", hex("00 02 00 00"), invalid("bad msgpack payload"), "-", "-"},
        {"a byte after the value", hex("00 02 00 00 C0 C0"), invalid("bad msgpack payload"), "-", "-"},
        {"cut inside the value", hex("00 02 00 00 92 01"), invalid("bad msgpack payload"), "-", "-"},
        {"map compression", hex("00 02 00 C2 C0"), invalid("pretrained map decompression not implemented"), "-", "-"},
        {"another algorithm", hex("00 02 00 86 C0"), invalid("unknown compression algorithm code"), "-", "-"},
        {"on set, not zstd", hex("00 02 00 80 C0"), invalid("zstd decompression failed"), "-", "-"},
        {"header cut short", hex("00 02 00"), WireError::truncated().debug(), "-", "-"},
        {"another container", hex("00 05 00 00 00 00 C0"), invalid("not an STP container"), "-", "ok"},
        {"ITP code 72", hex("00 01 00 48 00 00"), "-", invalid("Unknown standard interpretator code"), "-"},
        {"ITP code 100", hex("00 01 00 64 00 00 61"), "-", invalid("Unknown standard interpretator code"), "-"},
        {"ITP code 0", hex("00 01 00 00 00 00"), "-", invalid("ITP interpretator type 0 is invalid"), "-"},
        {"ITP code 71", hex("00 01 00 47 00 00"), "-", "ok", "-"},
        {"ITP use_map without on", hex("00 01 00 2C 00 40 01 02"), "-", "ok", "-"},
        {"ITP map compression", hex("00 01 00 2C 00 C0"), "-", invalid("pretrained map decompression not implemented"), "-"},
        {"DMP, empty name", hex("00 05 00 00 00 00 C0"), "-", "-", "ok"},
        {"DMP without payload", hex("00 05 00 00 00 00"), "-", "-", invalid("bad msgpack payload")},
        {"DMP, zstd payload", concat(hex("00 05 01 01 73 00 82"), zstd_c0), "-", "-", "ok"},
        {"DMP name not UTF-8", hex("00 05 00 01 FF 00 00 C0"), "-", "-", invalid("invalid utf-8")},
    };
    for (const auto& c : cases) {
        if (c.stp != "-") {
            EXPECT_EQ(error_of(Stp::decode(c.bytes)), c.stp) << "STP " << c.why;
        }
        if (c.itp != "-") {
            EXPECT_EQ(error_of(Itp::decode(c.bytes)), c.itp) << "ITP " << c.why;
        }
        if (c.dmp != "-") {
            EXPECT_EQ(error_of(Dmp::decode(c.bytes)), c.dmp) << "DMP " << c.why;
        }
    }
}

// Without on, the other flag bits come back in the CompressionInfo but the payload is read
// uncompressed; 3F carries alg 15 and level 3 with use_map clear.
TEST(Decode, FlagBitsWithoutOnAreKeptButIgnored) {
    const struct Case {
        Bytes bytes;
        CompressionInfo compression;
    } cases[] = {
        {hex("00 02 00 00 C0"), {0, 0, 0, 0}},
        {hex("00 02 00 40 C0"), {0, 1, 0, 0}},
        {hex("00 02 00 7F C0"), {0, 1, 15, 3}},
        {hex("00 02 00 3F C0"), {0, 0, 15, 3}},
    };
    for (const auto& c : cases) {
        const auto stp = Stp::decode(c.bytes);
        ASSERT_TRUE(stp.has_value()) << to_hex(c.bytes);
        EXPECT_EQ(stp->payload, PackedValue(nil()));
        EXPECT_EQ(stp->compression, c.compression) << to_hex(c.bytes);
    }
}

TEST(Decode, ReadsTheFields) {
    // Version 5 in the two-byte form 40 05. Flag byte 00 reads back as a present default
    // CompressionInfo, not as absent.
    const auto stp = Stp::decode(hex("00 02 40 05 00 A2 68 69"));
    ASSERT_TRUE(stp.has_value());
    EXPECT_EQ(*stp, (Stp{PackedValue(str("hi")), 5, CompressionInfo{}}));

    // Code 01 with the name "png" decodes as a custom interpretator, not a standard one, with
    // version 7 and payload 01 02.
    const auto itp = Itp::decode(hex("00 01 00 01 03 70 6E 67 07 00 01 02"));
    ASSERT_TRUE(itp.has_value());
    EXPECT_EQ(*itp, (Itp{hex("01 02"), custom("png"), 7, CompressionInfo{}}));

    // 09 lands in Dmp's last field, the one Dmp::make takes last; payload C3 is true.
    const auto dmp = Dmp::decode(hex("00 05 09 02 61 62 03 00 C3"));
    ASSERT_TRUE(dmp.has_value());
    EXPECT_EQ(*dmp, (Dmp{"ab", PackedValue(Value(true)), 3, CompressionInfo{}, 9}));

    // The byte-string extension codes read as bytes in a body value.
    const auto ext_bin = Stp::decode(hex("00 02 00 00 D4 11 2A"));
    ASSERT_TRUE(ext_bin.has_value());
    EXPECT_EQ(*ext_bin->payload.value(), Value(serialization::Bin{hex("2A")}));
}

// Absent compression is written as its default and always read back present.
TEST(RoundTrip, AbsentAndPresentCompression) {
    Bytes big_text(4096, 'x');
    const Value document(serialization::Map{{str("k"), str(std::string(2000, 'y'))}, {str("n"), num(-7)}});
    // Absent, default, zstd at level codes 2, 0 and 3, and on clear with other bits set.
    for (const std::optional<CompressionInfo>& given :
         {std::optional<CompressionInfo>(), std::optional(CompressionInfo{}), std::optional(kZstd2),
          std::optional(CompressionInfo{1, 0, 0, 0}), std::optional(CompressionInfo{1, 0, 0, 3}),
          std::optional(CompressionInfo{0, 1, 7, 1})}) {
        // Absent compression is encoded as the default and decodes as present, so the expected
        // value is value_or(CompressionInfo{}).
        const CompressionInfo written = given.value_or(CompressionInfo{});
        const std::string why = given ? "present" : "absent";

        const Stp stp{PackedValue(document), 9, given};
        const auto stp_back = Stp::decode(*stp.encode());
        ASSERT_TRUE(stp_back.has_value()) << why;
        EXPECT_EQ(*stp_back, (Stp{PackedValue(document), 9, written})) << why;

        const Dmp dmp = *Dmp::make("schema", PackedValue(document), 4, given, 3);
        const auto dmp_back = Dmp::decode(*dmp.encode());
        ASSERT_TRUE(dmp_back.has_value()) << why;
        EXPECT_EQ(*dmp_back, (Dmp{"schema", PackedValue(document), 4, written, 3})) << why;

        for (const Interpretator& interpretator : {standard(9), standard(44), custom("data")}) {
            const Itp itp{big_text, interpretator, 2, given};
            const auto itp_back = Itp::decode(*itp.encode());
            ASSERT_TRUE(itp_back.has_value()) << why;
            // ITP compares against effective_compression instead, because an absent value is
            // replaced by the code's default, which for standard 9 is kZstd2 rather than
            // CompressionInfo{}.
            EXPECT_EQ(*itp_back, (Itp{big_text, interpretator, 2, itp.effective_compression()})) << why;
        }
    }
}

// Only an empty name is refused; a single space is accepted.
TEST(Dmp, MakerNeedsAName) {
    EXPECT_EQ(error_of(Dmp::make("", PackedValue(nil()), 0, std::nullopt, 0)), invalid("schema_name must be a non-empty str"));
    EXPECT_EQ(error_of(Dmp::make(" ", PackedValue(nil()), 0, std::nullopt, 0)), "ok");
}

}  // namespace

// Uncompressed STP and DMP are written through one buffer per thread: a large body, or one
// that fails half-way, must leave nothing behind for the next.
TEST(Encode, ThreadBufferCarriesNothingOver) {
    const Stp large{PackedValue(str(std::string(std::size_t{3} << 20, 'L'))), 0, std::nullopt};
    const auto large_bytes = large.encode();
    ASSERT_TRUE(large_bytes.has_value());
    // 4 header bytes, 5 for the msgpack str32 marker and length, then the 3 MiB of text: the whole
    // value came through the thread buffer.
    EXPECT_EQ(large_bytes->size(), 4 + 5 + (std::size_t{3} << 20));

    // The second element fails after the first has been written, so the encode stops half-way.
    const Value half_bad(serialization::Array{str("ok"), unencodable()});
    EXPECT_EQ(error_of(Stp{PackedValue(half_bad), 0, std::nullopt}.encode()), invalid("bad msgpack payload"));
    // Exact bytes show that nothing from the large or the failed encode comes before them, for STP
    // and for DMP alike.
    EXPECT_EQ(hex_of(Stp{PackedValue(num(1)), 0, std::nullopt}.encode()), "00 02 00 00 01");
    EXPECT_EQ(hex_of(Dmp::make("s", PackedValue(num(1)), 0, std::nullopt, 0)->encode()), "00 05 00 01 73 00 00 01");
}
