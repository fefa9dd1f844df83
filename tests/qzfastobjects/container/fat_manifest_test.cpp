/*
 * Checks FatManifest at each step: make validates the fields it is given, encode writes the
 * container header followed by the 32-byte part ids, decode parses the header and restores the
 * fields, and parts() slices the payload. Each table feeds fields or hand-written bytes through
 * one step and compares the WireError::debug() spelling. Some rows break two rules at once, which
 * fixes the order of the checks. The three steps hold different rules: make checks part_size and
 * whole ids, encode checks the part count, and decode accepts a zero count that encode refuses.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "container_test_support.hpp"
#include "qzfastobjects/container/fat_manifest.hpp"
#include "qzfastobjects/container/parse_header.hpp"

namespace qzfastobjects::container {
namespace {

using namespace testing;

// `parts` ids of 32 bytes, the i-th filled with i + 1.
Bytes ids(std::size_t parts) {
    Bytes out;
    // Each id is kFatPartIdSize bytes of the value i + 1, so ids(2) is 32 bytes of 0x01 followed
    // by 32 bytes of 0x02.
    for (std::size_t i = 0; i < parts; ++i) out.insert(out.end(), kFatPartIdSize, static_cast<std::uint8_t>(i + 1));
    return out;
}

FatManifestFields fields(std::uint64_t parts_count, Bytes payload) {
    // part_size 1024 sits exactly on the floor that make accepts; parts_count is left to each
    // test, since only encode compares it with the payload.
    return {.size = 4096, .part_size = 1024, .parts_count = parts_count, .payload = std::move(payload)};
}

TEST(FatManifestMake, HoldsThePartSizeFloorAndWholeIds) {
    const struct {
        std::uint64_t part_size;
        std::size_t payload;
        const char* error;
    } cases[] = {
        {1024, 64, "ok"},
        {1023, 64, "Invalid(\"part_size must be >= 1024 bytes\")"},
        {0, 64, "Invalid(\"part_size must be >= 1024 bytes\")"},
        {1024, 33, "Invalid(\"FAT manifest payload length must be divisible by 32\")"},
        {1024, 0, "ok"},
        {1023, 33, "Invalid(\"part_size must be >= 1024 bytes\")"},  // part_size is checked first
    };
    for (const auto& c : cases) {
        // Seven parts against a 64-byte payload still pass make, so the count is not compared
        // until encode.
        FatManifestFields f = fields(7, Bytes(c.payload, 0xAA));  // parts_count is not compared here
        f.part_size = c.part_size;
        // The copy is taken before the move so that a refused make can be shown to have left f
        // untouched.
        const FatManifestFields before = f;
        EXPECT_EQ(error_of(FatManifest::make(std::move(f))), c.error) << c.part_size << " " << c.payload;
        // Only refusals are compared, since on success make may have moved the payload out of f.
        if (std::string(c.error) != "ok") {
            EXPECT_EQ(f, before);  // a refusal takes nothing
        }
    }
}

TEST(FatManifestEncode, WritesHeaderThenIds) {
    FatManifestFields f = fields(2, ids(2));
    f.created_ns = 99;
    const auto plain = FatManifest::make(f)->encode();
    ASSERT_TRUE(plain.has_value());
    // type, version 0, flags 0, size 4096, part_size 1024, parts 2, no checksum, created 99.
    EXPECT_EQ(to_hex(*plain), "00 04 00 00 50 00 44 00 02 00 40 63 " + to_hex(ids(2)));

    // A checksum is written as its length 0x10 followed by its 16 bytes, in place of the single 00
    // written when there is none; the version lands in the third byte.
    f.checksum = FatChecksum{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    f.version = 3;
    const auto with_checksum = FatManifest::make(f)->encode();
    ASSERT_TRUE(with_checksum.has_value());
    EXPECT_EQ(to_hex(*with_checksum),
              "00 04 03 00 50 00 44 00 02 10 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 40 63 " + to_hex(ids(2)));
}

TEST(FatManifestEncode, NeedsAPartCountThatMatchesTheIds) {
    // The count check does not let parts_count * 32 wrap: 2^59 * 32 is 2^64, which wraps to 0, and
    // (2^59 + 2) * 32 wraps to 64, the length of two ids. The {0, 1} row breaks both the count
    // rule and the > 0 rule and reports the mismatch, so the mismatch is checked first.
    const struct {
        std::uint64_t parts_count;
        std::size_t parts;
        const char* error;
    } cases[] = {
        {2, 2, "ok"},
        {3, 2, "Invalid(\"FAT manifest part count mismatch\")"},
        {1, 2, "Invalid(\"FAT manifest part count mismatch\")"},
        {0, 0, "Invalid(\"parts_count must be > 0\")"},
        {0, 1, "Invalid(\"FAT manifest part count mismatch\")"},
        // parts_count * 32 would wrap to the payload length in 64 bits.
        {std::uint64_t{1} << 59, 0, "Invalid(\"FAT manifest part count mismatch\")"},
        {(std::uint64_t{1} << 59) + 2, 2, "Invalid(\"FAT manifest part count mismatch\")"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(error_of(FatManifest::make(fields(c.parts_count, ids(c.parts)))->encode()), c.error) << c.parts_count;
}

TEST(FatManifestEncode, RefusesCompressionAsTheWritersDo) {
    // A fourth field of 4 gives TooLarge even with the first field 0, so the fields are
    // range-checked whether or not compression is on.
    const struct {
        CompressionInfo info;
        const char* error;
    } cases[] = {
        {{0, 0, 0, 4}, "TooLarge"},
        {{1, 1, 0, 0}, "Invalid(\"pretrained map compression not implemented\")"},
        {{1, 0, 2, 0}, "Invalid(\"unknown compression algorithm code\")"},
    };
    for (const auto& c : cases) {
        FatManifestFields f = fields(1, ids(1));
        f.compression = c.info;
        EXPECT_EQ(error_of(FatManifest::make(f)->encode()), c.error);
    }
}

TEST(FatManifestDecode, RoundTripsWithAndWithoutCompression) {
    const struct {
        std::optional<CompressionInfo> given;
        CompressionInfo decoded;
    } cases[] = {
        {std::nullopt, {0, 0, 0, 0}},
        {CompressionInfo{1, 0, 0, 0}, {1, 0, 0, 0}},
        {CompressionInfo{1, 0, 0, 3}, {1, 0, 0, 3}},
        {CompressionInfo{0, 0, 9, 1}, {0, 0, 9, 1}},
    };
    for (const auto& c : cases) {
        // Forty copies of the same byte compress well, so with compression on the stored payload
        // must come out shorter than the 1280 plain bytes.
        FatManifestFields f = fields(40, Bytes(40 * kFatPartIdSize, 0x42));
        f.checksum = FatChecksum{};
        f.created_ns = 1'700'000'000'000'000'000;
        f.compression = c.given;
        const auto bytes = FatManifest::make(f)->encode();
        ASSERT_TRUE(bytes.has_value());
        const auto back = FatManifest::decode(*bytes);
        ASSERT_TRUE(back.has_value());
        f.compression = c.decoded;  // decoding always gives it present
        EXPECT_EQ(back->fields(), f);
        // The stored payload length is the container length less the header length reported by
        // parse_header.
        const std::size_t payload_bytes = bytes->size() - parse_header(*bytes)->header_len;
        if (c.decoded.on) EXPECT_LT(payload_bytes, f.payload.size());
        else EXPECT_EQ(payload_bytes, f.payload.size());
    }
}

TEST(FatManifestDecode, ChecksTheChecksumBeforeThePayload) {
    const std::string head = "00 04 00 ";  // type, version 0, then the flag byte
    const std::string fields_to_count = " 20 44 00 01 ";  // size 32, part_size 1024, parts 1
    const std::string id = to_hex(ids(1));
    // The flag byte after head picks the decoding. An 8-byte checksum is refused even under C2, so
    // the header is checked before decompression is tried. C2 and 86 name a pretrained map and an
    // unknown algorithm code, and 80 asks zstd to decompress bytes that are not zstd.
    const struct {
        std::string bytes;
        const char* error;
    } cases[] = {
        {head + "00" + fields_to_count + "00 00 " + id, "ok"},
        {head + "00" + fields_to_count + "08 " + to_hex(Bytes(8, 1)) + " 00 " + id,
         "Invalid(\"checksum must be bytes(16)\")"},
        // Refused before the payload, which would fail to decompress.
        {head + "C2" + fields_to_count + "08 " + to_hex(Bytes(8, 1)) + " 00 " + id,
         "Invalid(\"checksum must be bytes(16)\")"},
        {head + "C2" + fields_to_count + "00 00 " + id, "Invalid(\"pretrained map decompression not implemented\")"},
        {head + "86" + fields_to_count + "00 00 " + id, "Invalid(\"unknown compression algorithm code\")"},
        {head + "80" + fields_to_count + "00 00 " + id, "Invalid(\"zstd decompression failed\")"},
        {head + "00" + fields_to_count + "00 00 " + id + " 00",
         "Invalid(\"FAT manifest payload length must be divisible by 32\")"},
        {head + "00 20 44 00 02 00 00 " + id, "Invalid(\"FAT manifest part count mismatch\")"},
        {head + "00 20 44 00 00 00 00 " + id, "Invalid(\"FAT manifest part count mismatch\")"},
        // parts_count 2^59 with an empty payload: 2^59 * 32 wraps to 0 in 64 bits.
        {head + "00 20 44 00 C8 00 00 00 00 00 00 00 00 00", "Invalid(\"FAT manifest part count mismatch\")"},
        {head + "00 20 43 FF 01 00 00 " + id, "Invalid(\"FAT part_size must be >= 1024 bytes\")"},
        {"00 05 00 00", "Invalid(\"not a FAT manifest container\")"},
        {head + "00 20 44 00 01 00", "Truncated"},
    };
    for (const auto& c : cases) EXPECT_EQ(error_of(FatManifest::decode(hex(c.bytes))), c.error) << c.bytes;
}

TEST(FatManifestDecode, AcceptsWhatEncodeRefusesForAnEmptyManifest) {
    // parts_count 0 over no ids: written by hand, since encode refuses it.
    const auto manifest = FatManifest::decode(hex("00 04 00 00 00 44 00 00 00 00"));
    ASSERT_TRUE(manifest.has_value());
    // Decode reads parts_count 0 over an empty payload as a manifest with no parts and no
    // checksum.
    EXPECT_EQ(manifest->parts_count(), 0u);
    EXPECT_TRUE(manifest->parts().empty());
    EXPECT_FALSE(manifest->checksum().has_value());
    EXPECT_EQ(error_of(manifest->encode()), "Invalid(\"parts_count must be > 0\")");
}

TEST(FatManifestParts, SliceThePayloadInOrder) {
    const auto manifest = FatManifest::make(fields(3, ids(3)));
    ASSERT_TRUE(manifest.has_value());
    const auto parts = manifest->parts();
    ASSERT_EQ(parts.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        // parts() returns views into the stored payload, each starting kFatPartIdSize bytes after
        // the previous one.
        EXPECT_EQ(parts[i].data(), manifest->payload().data() + i * kFatPartIdSize);  // no copy
        // Bytes 0 and 31 both hold i + 1, so each view covers the first and the last byte of its
        // own id.
        EXPECT_EQ(parts[i][0], i + 1);
        EXPECT_EQ(parts[i][31], i + 1);
    }
}

}  // namespace
}  // namespace qzfastobjects::container
