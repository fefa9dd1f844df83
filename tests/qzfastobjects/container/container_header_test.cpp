/*
 * Tests the container header codec. parse_header reads a two-byte big-endian type code and
 * dispatches to one of five record kinds, and each kind also has its own reader and writer.
 * Versions and several other fields are QUIC-style varints, and a packed flag byte unpacks into a
 * four-field CompressionInfo. Readers report Truncated when the input ends inside a field, or
 * Invalid with a reason, judged field by field in read order. Writers append to their output and
 * refuse out-of-range values with TooLarge, and round trips check that the written bytes parse
 * back to the same fields and header_len.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "container_test_support.hpp"
#include "qzfastobjects/container/flag_byte.hpp"
#include "qzfastobjects/container/parse_header.hpp"
#include "qzfastobjects/container/write_header.hpp"

namespace qzfastobjects::container {
namespace {

using namespace testing;

// 2^62 is one past the largest value an 8-byte QUIC varint holds (62 value bits after the two
// width bits), so k2to62 - 1 is the widest version that reads and writes, and k2to62 itself is
// refused.
constexpr std::uint64_t k2to62 = std::uint64_t{1} << 62;

// Every first-prefix of a complete header is incomplete, never invalid.
void expect_prefixes_truncated(const Bytes& header) {
    // n runs from 0 to size - 1, so the empty input and every cut just short of the whole header
    // are checked, but the full header itself is not.
    for (std::size_t n = 0; n < header.size(); ++n)
        EXPECT_EQ(error_of(parse_header(ByteSpan(header).first(n))), "Truncated") << to_hex(header) << " cut at " << n;
}

TEST(ParseHeader, ReadsAMinimalStpHeader) {
    // Type code 00 02 (STP), version varint 00, flag byte 00: four bytes with nothing after.
    const Bytes bytes = hex("00 02 00 00");
    const auto header = parse_header(bytes);
    ASSERT_TRUE(header.has_value());
    EXPECT_EQ(header->kind(), ContainerKind::Stp);
    EXPECT_EQ(header->version(), 0u);
    EXPECT_EQ(header->compression(), (CompressionInfo{0, 0, 0, 0}));
    EXPECT_EQ(header->header_len, 4u);
    expect_prefixes_truncated(bytes);
}

// A bad code is Invalid as soon as its two bytes are read, even with nothing after them, while a
// good code missing its version or flag byte is Truncated; 0 and 6 bracket the accepted 1 to 5.
TEST(ParseHeader, DispatchesOnlyTheFiveTypeCodes) {
    const struct {
        const char* bytes;
        const char* error;
    } cases[] = {
        {"", "Truncated"},
        {"00", "Truncated"},
        {"00 02", "Truncated"},
        {"00 02 00", "Truncated"},  // the flag byte is required
        {"00 00", "Invalid(\"unsupported container type\")"},
        {"00 06", "Invalid(\"unsupported container type\")"},
        {"FF FF 00 00", "Invalid(\"unsupported container type\")"},
        {"01 02 00 00", "Invalid(\"unsupported container type\")"},  // big-endian: 258
    };
    for (const auto& c : cases) EXPECT_EQ(error_of(parse_header(hex(c.bytes))), c.error) << c.bytes;
}

// The top two bits of a varint pick its width (00, 01, 10, 11 for 1, 2, 4, 8 bytes), and the rest
// is the value big-endian, so 40 05 is 5 in two bytes; header_len is the two type bytes, the
// varint and the flag byte, 2 + 2 + 1 = 5 here.
TEST(ParseHeader, AcceptsEveryQuicVarintWidth) {
    const struct {
        const char* bytes;
        std::uint64_t version;
        std::size_t header_len;
    } cases[] = {
        {"00 02 40 05 00", 5, 5},  // two bytes where one would do
        {"00 02 80 00 00 05 00", 5, 7},
        {"00 02 C0 00 00 00 00 00 00 05 00", 5, 11},
        {"00 02 FF FF FF FF FF FF FF FF 00", k2to62 - 1, 11},
    };
    for (const auto& c : cases) {
        const auto header = parse_header(hex(c.bytes));
        ASSERT_TRUE(header.has_value()) << c.bytes;
        EXPECT_EQ(header->version(), c.version) << c.bytes;
        EXPECT_EQ(header->header_len, c.header_len) << c.bytes;
    }
    // C0 promises eight bytes, but only seven are present, so the version itself is cut.
    EXPECT_EQ(error_of(parse_header(hex("00 02 C0 00 00 00 00 00 00"))), "Truncated");
}

TEST(ParseHeader, LeavesThePayloadAlone) {
    // A flag byte that asks for zstd over bytes that are no zstd frame still reads.
    const auto header = parse_header(hex("00 02 00 82 DE AD BE EF"));
    ASSERT_TRUE(header.has_value());
    // header_len stops at the flag byte, so the payload starts at offset 4 whatever it holds.
    EXPECT_EQ(header->header_len, 4u);
    EXPECT_EQ(header->compression(), (CompressionInfo{1, 0, 0, 2}));
}

// The flag byte packs four fields: bit 7, bit 6, bits 5 to 2, and bits 1 to 0. So 0x82 is {1, 0,
// 0, 2} and 0x3C puts 15 in the four-bit field. Each case goes through the bare unpacker, through
// a parsed STP header, and back through the packer.
TEST(FlagByte, UnpacksEveryBitIntoItsField) {
    const struct {
        std::uint8_t flags;
        CompressionInfo info;
    } cases[] = {
        {0x00, {0, 0, 0, 0}}, {0xFF, {1, 1, 15, 3}}, {0x82, {1, 0, 0, 2}},
        {0x40, {0, 1, 0, 0}}, {0x7F, {0, 1, 15, 3}}, {0x3C, {0, 0, 15, 0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(unpack_flag_byte(c.flags), c.info) << int(c.flags);
        const Bytes bytes = {0x00, 0x02, 0x00, c.flags};
        EXPECT_EQ(parse_header(bytes)->compression(), c.info) << int(c.flags);
        EXPECT_EQ(pack_flag_byte(c.info).value(), c.flags) << int(c.flags);
    }
}

TEST(FlagByte, RefusesFieldsBeyondTheirWidth) {
    // Each of the first four overflows one field's width by exactly one (2 in a one-bit field, 16
    // in four bits, 4 in two bits), and the last overflows all of them.
    const CompressionInfo too_wide[] = {{2, 0, 0, 0}, {0, 2, 0, 0}, {1, 0, 16, 0}, {0, 0, 0, 4}, {255, 255, 255, 255}};
    for (const auto& info : too_wide) {
        Bytes out;
        EXPECT_EQ(error_of(write_stp_header({0, info}, out)), "TooLarge");
    }
    // Values in range are written whether or not compress_body supports them.
    Bytes out;
    ASSERT_TRUE(write_stp_header({0, {0, 1, 15, 3}}, out).has_value());
    EXPECT_EQ(to_hex(out), "00 02 00 7F");
}

TEST(ItpHeader, ReadsStandardAndCustomInterpretators) {
    // Names are views into the input, so each input outlives its result.
    {
        // Code 00 01 marks a custom interpretator: a length 03 and that many name bytes follow,
        // then the version varint and the flag byte, ten bytes in all.
        const Bytes bytes = hex("00 01 00 01 03 62 69 6E 00 00");
        const auto parsed = parse_itp_header(bytes);
        ASSERT_TRUE(parsed.has_value());
        EXPECT_EQ(parsed->header.interpretator, ItpInterpretator::custom("bin"));
        EXPECT_EQ(parsed->header.interpretator_version, 0u);
        EXPECT_EQ(parsed->header_len, 10u);
    }
    {
        // A custom name may be empty: length 00, version 00 and flags 00 follow the code, seven
        // bytes in all.
        const Bytes bytes = hex("00 01 00 01 00 00 00");
        const auto parsed = parse_itp_header(bytes);
        ASSERT_TRUE(parsed.has_value());
        EXPECT_EQ(parsed->header.interpretator, ItpInterpretator::custom(""));
        EXPECT_EQ(parsed->header_len, 7u);
    }
    {
        // Codes from 2 on are standard and carry no name: 0x2C is 44, then version 1 and flags 0.
        const auto parsed = parse_itp_header(hex("00 01 00 2C 01 00"));
        ASSERT_TRUE(parsed.has_value());
        EXPECT_EQ(parsed->header.interpretator, ItpInterpretator::standard(44));
        EXPECT_EQ(parsed->header.interpretator_version, 1u);
    }
    // The vocabulary bound is the decoder's business, not the header's.
    const auto code500 = parse_header(hex("00 01 01 F4 00 00"));
    ASSERT_TRUE(code500.has_value());
    // 01 F4 is 500, and parse_header hands back an ItpHeader in its record variant for type code
    // 1.
    EXPECT_EQ(std::get<ItpHeader>(code500->record).interpretator, ItpInterpretator::standard(500));
    expect_prefixes_truncated(hex("00 01 00 01 03 62 69 6E 00 00"));
}

// Faults surface in the order fields are read. Interpretator code 0 is refused before the missing
// version, and a non-UTF-8 name is refused before the missing version too. A name whose declared
// length runs past the input is Truncated, with its bytes left unchecked, since C3 alone could
// still start a valid pair.
TEST(ItpHeader, ReportsFaultsAsTheFieldIsRead) {
    const struct {
        const char* bytes;
        const char* error;
    } cases[] = {
        {"00 01 00 00", "Invalid(\"ITP interpretator type 0 is invalid\")"},
        {"00 01 00 00 05 00", "Invalid(\"ITP interpretator type 0 is invalid\")"},
        {"00 01 00", "Truncated"},                // code cut short
        {"00 01 00 01 03 62 69", "Truncated"},    // name cut short
        {"00 01 00 01 02 C3 28 00 00", "Invalid(\"invalid utf-8\")"},
        {"00 01 00 01 02 C3 28", "Invalid(\"invalid utf-8\")"},  // before the missing version
        {"00 01 00 01 02 C3", "Truncated"},       // a cut name is not judged
        {"00 02 00 00", "Invalid(\"not an ITP container\")"},
        {"00 01", "Truncated"},
        {"00", "Truncated"},
    };
    for (const auto& c : cases) EXPECT_EQ(error_of(parse_itp_header(hex(c.bytes))), c.error) << c.bytes;
}

// The 65535 case shows the two-byte code FF FF, version 64 as the varint 40 40, and flag byte
// 0x82. Every written header parses back with header_len equal to the bytes written.
TEST(ItpHeader, WritesStandardCodesFromTwoOnAndCustomNames) {
    const struct {
        ItpHeader header;
        const char* bytes;
    } cases[] = {
        {{ItpInterpretator::standard(2), 0, {}}, "00 01 00 02 00 00"},
        {{ItpInterpretator::standard(44), 0, {}}, "00 01 00 2C 00 00"},
        {{ItpInterpretator::standard(65535), 64, {1, 0, 0, 2}}, "00 01 FF FF 40 40 82"},
        {{ItpInterpretator::custom("bin"), 0, {}}, "00 01 00 01 03 62 69 6E 00 00"},
        {{ItpInterpretator::custom(""), 0, {}}, "00 01 00 01 00 00 00"},
    };
    for (const auto& c : cases) {
        Bytes out;
        ASSERT_TRUE(write_itp_header(c.header, out).has_value()) << c.bytes;
        EXPECT_EQ(to_hex(out), to_hex(hex(c.bytes)));
        const auto back = parse_itp_header(out);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(back->header.interpretator, c.header.interpretator);
        EXPECT_EQ(back->header_len, out.size());
    }
    // The reader takes code 0 as invalid and code 1 as the custom marker, so standard() with
    // either cannot be written.
    for (std::uint16_t code : {0, 1}) {
        Bytes out;
        EXPECT_EQ(error_of(write_itp_header({ItpInterpretator::standard(code), 0, {}}, out)),
                  "Invalid(\"ITP standard code must be >= 2\")")
            << code;
    }
}

// Each pair straddles a width boundary: 63/64 at one byte's 6 bits, 16383/16384 at two bytes' 14
// bits, and 2^30 - 1 / 2^30 at four bytes' 30 bits. The writer always takes the narrowest width,
// so 64 becomes 40 40.
TEST(StpHeader, WritesSmallestQuicVarints) {
    const struct {
        std::uint64_t version;
        const char* bytes;
    } cases[] = {
        {0, "00 02 00 00"},
        {63, "00 02 3F 00"},
        {64, "00 02 40 40 00"},
        {16383, "00 02 7F FF 00"},
        {16384, "00 02 80 00 40 00 00"},
        {(std::uint64_t{1} << 30) - 1, "00 02 BF FF FF FF 00"},
        {std::uint64_t{1} << 30, "00 02 C0 00 00 00 40 00 00 00 00"},
        {k2to62 - 1, "00 02 FF FF FF FF FF FF FF FF 00"},
    };
    for (const auto& c : cases) {
        Bytes out;
        ASSERT_TRUE(write_stp_header({c.version, {}}, out).has_value());
        EXPECT_EQ(to_hex(out), to_hex(hex(c.bytes))) << c.version;
    }
    Bytes out;
    EXPECT_EQ(error_of(write_stp_header({k2to62, {}}, out)), "TooLarge");
    // The STP reader given type code 5 refuses it by name instead of dispatching.
    EXPECT_EQ(error_of(parse_stp_header(hex("00 05 00 00"))), "Invalid(\"not an STP container\")");
}

TEST(VfsdHeader, RoundTripsEveryField) {
    const VfsdHeader header{7, {1, 0, 0, 1}, "docs/a", 2, 1'700'000'000'000'000'000, 300, 9};
    Bytes out = hex("AA");  // writers append
    ASSERT_TRUE(write_vfsd_header(header, out).has_value());
    // Skipping the leading AA leaves only what the writer appended.
    const ByteSpan written = ByteSpan(out).subspan(1);
    // created_ns needs an 8-byte varint, so the hex check stops after the path: type 00 03,
    // version 07, flags 0x81 for {1, 0, 0, 1}, length 06, then docs/a.
    EXPECT_EQ(to_hex(written).substr(0, 32), "00 03 07 81 06 64 6F 63 73 2F 61");
    const auto back = parse_vfsd_header(written);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->header_len, written.size());
    EXPECT_EQ(back->header.path, "docs/a");
    EXPECT_EQ(back->header.count, 2u);
    EXPECT_EQ(back->header.created_ns, 1'700'000'000'000'000'000u);
    EXPECT_EQ(back->header.updated_ns, 300u);
    EXPECT_EQ(back->header.epoch, 9u);
    EXPECT_EQ(back->header.compression, (CompressionInfo{1, 0, 0, 1}));
    expect_prefixes_truncated(Bytes(written.begin(), written.end()));

    // Version 0, flags 0, a two-byte path FF FE that is not UTF-8, then the remaining fields zero.
    EXPECT_EQ(error_of(parse_vfsd_header(hex("00 03 00 00 02 FF FE 00 00 00 00"))), "Invalid(\"invalid utf-8\")");
    EXPECT_EQ(error_of(parse_vfsd_header(hex("00 04 00 00"))), "Invalid(\"not a VFSD container\")");
}

// part_size follows version, flags and the size varint, and anything under 1024 is Invalid the
// moment it is read. 43 E8 is the two-byte varint 1000, while 44 00 is exactly 1024 and passes,
// leaving later fields to come up Truncated.
TEST(FatHeader, ChecksPartSizeAsSoonAsItIsRead) {
    const struct {
        const char* bytes;
        const char* error;
    } cases[] = {
        // version 0, flags 0, size 0, part_size 1000 (43 E8): refused though nothing follows
        {"00 04 00 00 00 43 E8", "Invalid(\"FAT part_size must be >= 1024 bytes\")"},
        {"00 04 00 00 00 00", "Invalid(\"FAT part_size must be >= 1024 bytes\")"},
        {"00 04 00 00 00 44 00", "Truncated"},           // part_size 1024, then nothing
        {"00 04 00 00 00 44 00 01", "Truncated"},        // checksum length missing
        {"00 04 00 00 00 44 00 01 10 00", "Truncated"},  // checksum cut short
        {"00 04 00 00 00 44 00 01 00", "Truncated"},     // created_ns missing
        {"00 04 00 00 00 44", "Truncated"},              // part_size cut short
        {"00 03 00 00", "Invalid(\"not a FAT manifest container\")"},
    };
    for (const auto& c : cases) EXPECT_EQ(error_of(parse_fat_header(hex(c.bytes))), c.error) << c.bytes;
}

TEST(FatHeader, TakesAChecksumOfAnyLength) {
    // Version 0, flags 0, size 20 (32), part_size 44 00 (1024), parts_count 1, checksum length 3
    // and its three bytes, created_ns 5. The trailing EE is payload, so header_len is 13.
    const Bytes bytes = hex("00 04 00 00 20 44 00 01 03 0A 0B 0C 05 EE");
    const auto parsed = parse_fat_header(bytes);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(to_hex(parsed->header.checksum), "0A 0B 0C");
    EXPECT_EQ(parsed->header.size, 32u);
    EXPECT_EQ(parsed->header.part_size, 1024u);
    EXPECT_EQ(parsed->header.parts_count, 1u);
    EXPECT_EQ(parsed->header.created_ns, 5u);
    EXPECT_EQ(parsed->header_len, 13u);

    // A declared checksum length far beyond the input is a shortage, not a wrap.
    EXPECT_EQ(error_of(parse_fat_header(hex("00 04 00 00 00 44 00 01 FF FF FF FF FF FF FF FF"))), "Truncated");
}

TEST(FatHeader, WritesChecksumLengthZeroOrSixteen) {
    const Bytes checksum(16, 0xAB);
    // Version 1 and size 4096, written as the two-byte varint 50 00. Then part_size 1024 as 44 00,
    // four parts, no checksum yet, and created_ns 0.
    FatHeader header{1, {}, 4096, 1024, 4, {}, 0};
    Bytes none, with;
    ASSERT_TRUE(write_fat_header(header, none).has_value());
    EXPECT_EQ(to_hex(none), "00 04 01 00 50 00 44 00 04 00 00");
    header.checksum = checksum;
    ASSERT_TRUE(write_fat_header(header, with).has_value());
    // With a checksum, its length byte reads 10 (16), and the sixteen bytes sit between it and
    // created_ns.
    EXPECT_EQ(to_hex(with), "00 04 01 00 50 00 44 00 04 10 " + to_hex(checksum) + " 00");
    const auto back = parse_header(with);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(to_hex(std::get<FatHeader>(back->record).checksum), to_hex(checksum));
    // The part_size floor is not the writer's to enforce.
    Bytes small;
    EXPECT_TRUE(write_fat_header({0, {}, 0, 1, 0, {}, 0}, small).has_value());
}

TEST(DmpHeader, ReadsAndWritesEveryField) {
    Bytes out;
    ASSERT_TRUE(write_dmp_header({3, "user", 2, {0, 0, 0, 1}}, out).has_value());
    // Type 00 05, schema_kind 03, name length 04 and user, version 02, then flags 01 for {0, 0, 0,
    // 1}.
    EXPECT_EQ(to_hex(out), "00 05 03 04 75 73 65 72 02 01");
    const auto parsed = parse_header(out);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->kind(), ContainerKind::Dmp);
    EXPECT_EQ(parsed->version(), 2u);
    const auto& dmp = std::get<DmpHeader>(parsed->record);
    EXPECT_EQ(dmp.schema_kind, 3);
    EXPECT_EQ(dmp.schema_name, "user");
    expect_prefixes_truncated(out);

    // An empty schema name is the decoder's business.
    EXPECT_TRUE(parse_dmp_header(hex("00 05 00 00 00 00")).has_value());
    // C0 80 is an overlong two-byte encoding of NUL, which UTF-8 forbids, so the name is Invalid.
    const struct {
        const char* bytes;
        const char* error;
    } cases[] = {
        {"00 05", "Truncated"},                  // schema_kind missing
        {"00 05 00 02 C0 80 00 00", "Invalid(\"invalid utf-8\")"},  // overlong NUL
        {"00 02 00 00", "Invalid(\"not a DMP container\")"},
    };
    for (const auto& c : cases) EXPECT_EQ(error_of(parse_dmp_header(hex(c.bytes))), c.error) << c.bytes;
}

TEST(HeaderReaders, NameTheirOwnTypeOnly) {
    // Each reader refuses the other four type codes with its own reason.
    const struct {
        // Each lambda unwraps its reader's result with QZ_TRY and keeps only header_len, so one
        // table can hold five readers whose header types differ.
        Result<std::size_t, WireError> (*read)(ByteSpan);
        const char* reason;
    } readers[] = {
        {[](ByteSpan b) -> Result<std::size_t, WireError> { return QZ_TRY(parse_itp_header(b)).header_len; },
         "Invalid(\"not an ITP container\")"},
        {[](ByteSpan b) -> Result<std::size_t, WireError> { return QZ_TRY(parse_stp_header(b)).header_len; },
         "Invalid(\"not an STP container\")"},
        {[](ByteSpan b) -> Result<std::size_t, WireError> { return QZ_TRY(parse_vfsd_header(b)).header_len; },
         "Invalid(\"not a VFSD container\")"},
        {[](ByteSpan b) -> Result<std::size_t, WireError> { return QZ_TRY(parse_fat_header(b)).header_len; },
         "Invalid(\"not a FAT manifest container\")"},
        {[](ByteSpan b) -> Result<std::size_t, WireError> { return QZ_TRY(parse_dmp_header(b)).header_len; },
         "Invalid(\"not a DMP container\")"},
    };
    // readers[own] owns type code own + 1, so it is fed codes 0 and 6 and the other four valid
    // codes, each with zero version and flags.
    for (std::size_t own = 0; own < 5; ++own) {
        for (std::uint8_t code = 0; code <= 6; ++code) {
            if (code == own + 1) continue;
            const Bytes bytes = {0x00, code, 0x00, 0x00};
            EXPECT_EQ(error_of(readers[own].read(bytes)), readers[own].reason) << own << " " << int(code);
        }
        // A lone byte cannot hold the two-byte type code, so every reader is Truncated before it
        // can judge the type.
        EXPECT_EQ(error_of(readers[own].read(hex("00"))), "Truncated");
    }
}

TEST(ContainerKind, NamesEachKind) {
    EXPECT_EQ(kind_name(ContainerKind::Itp), "itp");
    EXPECT_EQ(kind_name(ContainerKind::Stp), "stp");
    EXPECT_EQ(kind_name(ContainerKind::Vfsd), "vfsd");
    EXPECT_EQ(kind_name(ContainerKind::Fat), "fat");
    EXPECT_EQ(kind_name(ContainerKind::Dmp), "dmp");
}

}  // namespace
}  // namespace qzfastobjects::container
