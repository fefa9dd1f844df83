#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fdmap_test_support.hpp"
#include "qzfastobjects/serialization/value.hpp"
#include "qzfastobjects/common/quic_varint.hpp"

namespace qzfastobjects::fdmap {
namespace {

using namespace testing;
using serialization::Bin;
using serialization::Timestamp;

// The payload of a map with `levels` fdmap levels below it, each holding the next under "a".
Bytes nested_payload(std::size_t levels) {
    Bytes payload = hex("00");
    for (std::size_t i = 0; i < levels; ++i) {
        Bytes wrapped = hex("01 A1 61 00");
        common::append(wrapped, ext30(payload));
        payload = std::move(wrapped);
    }
    return payload;
}

TEST(FdmapWriter, WritesTheCanonicalLayout) {
    EXPECT_EQ(to_hex(fdmap_bytes({})), "D4 1E 00");
    EXPECT_EQ(to_hex(fdmap_bytes({{str("a"), num(1)}})), "C7 05 1E 01 A1 61 00 01");
    // Offsets count from the value region; repeated and non-string keys are written as given.
    EXPECT_EQ(to_hex(fdmap_bytes({{str("a"), str("xy")}, {num(7), num(2)}, {str("a"), num(3)}})),
              "C7 0E 1E 03 A1 61 00 07 03 A1 61 04 A2 78 79 02 03");
}

TEST(FdmapWriter, PicksTheShortestExtensionHeader) {
    // One entry "a" takes 4 payload bytes besides its value; a bin of k bytes encodes in k + 2.
    const struct {
        std::size_t bin_length;
        const char* header;
    } cases[] = {{10, "D8 1E"}, {11, "C7 11 1E"}, {250, "C8 01 00 1E"}};
    for (const auto& c : cases) {
        const Bytes bytes = fdmap_bytes({{str("a"), Value(Bin{Bytes(c.bin_length, 0)})}});
        const std::string header = c.header;
        EXPECT_EQ(to_hex(bytes).substr(0, header.size()), header) << c.bin_length;
        EXPECT_TRUE(valid_fdmap(bytes));
    }
}

TEST(FdmapWriter, RefusesUnencodableValuesWithoutTouchingTheBuffer) {
    Bytes out = hex("AA");
    const Map entries = {{str("a"), Value(Timestamp{1'000'000'000, 0})}};
    EXPECT_EQ(error_of(encode_fdmap_ext(entries, out)), "Invalid(\"fdmap msgpack value\")");
    EXPECT_EQ(error_of(encode_fdmap_payload({{Value(Ext{200, {}}), num(1)}})), "Invalid(\"fdmap msgpack value\")");
    EXPECT_EQ(to_hex(out), "AA");
}

TEST(FdmapWriter, SlicesComeOutCanonicalWhateverTheirSource) {
    const Bytes a = hex("A1 61"), b = hex("A1 62"), one = hex("01"), text = hex("A2 78 79");
    const std::vector<FdmapSlices> slices = {{a, text}, {b, one}};
    Bytes out = hex("AA");
    ASSERT_TRUE(write_fdmap_ext_from_slices(slices, out).has_value());
    EXPECT_EQ(to_hex(out), "AA C7 0B 1E 02 A1 61 00 A1 62 03 A2 78 79 01");
    EXPECT_EQ(hex_of(fdmap_ext_payload(common::ByteSpan(out).subspan(1))), "02 A1 61 00 A1 62 03 A2 78 79 01");
}

TEST(FdmapExtPayload, AcceptsExactlyOneFdmapExtension) {
    const Bytes good = hex("C7 05 1E 01 A1 61 00 01");
    const auto payload = fdmap_ext_payload(good);
    ASSERT_TRUE(payload.has_value());
    EXPECT_EQ(payload->data(), good.data() + 3);  // a slice, not a copy
    EXPECT_EQ(payload->size(), 5u);

    EXPECT_EQ(error_of(fdmap_ext_payload(hex("81 A1 61 01"))), "Invalid(\"not an fdmap ext\")");
    EXPECT_EQ(error_of(fdmap_ext_payload(hex("C7 05 1E 01 A1 61 00 01 00"))), "Invalid(\"fdmap msgpack value\")");
    EXPECT_EQ(error_of(fdmap_ext_payload(hex("C7 05 1E 01 A1"))), "Truncated");
    EXPECT_EQ(error_of(fdmap_ext_payload(hex("C1"))), "Invalid(\"fdmap msgpack value\")");
    EXPECT_EQ(error_of(fdmap_ext_payload(hex(""))), "Truncated");
}

TEST(ValidateFdmap, AcceptsWellFormedPayloads) {
    const char* payloads[] = {
        "00",                            // the empty map
        "01 A1 61 00 01",                // {"a": 1}
        "02 01 00 02 01 0A 0B",          // integer keys
        "02 A1 61 00 A1 61 01 01 02",    // a repeated key
        "01 A1 61 40 00 01",             // an offset in a wider form than it needs
        "01 A1 61 00 C7 05 1F 01 02 03 04 05",  // another extension is not looked into
    };
    for (const char* payload : payloads) EXPECT_EQ(error_of(validate_fdmap(hex(payload))), "ok") << payload;
}

TEST(ValidateFdmap, ReportsTheFirstFault) {
    const struct {
        const char* payload;
        const char* error;
    } cases[] = {
        {"", "Truncated"},
        {"40", "Truncated"},                                    // count cut short
        {"05", "Invalid(\"fdmap count exceeds payload\")"},
        {"02 A1 61 00 01", "Truncated"},                        // second entry missing
        {"01 A1 61", "Truncated"},                              // offset missing
        {"01 A1 61 40", "Truncated"},                           // offset cut short
        {"01 C1 00 01", "Invalid(\"fdmap msgpack value\")"},    // reserved marker as a key
        {"01 A2 FF FE 00 01", "Invalid(\"fdmap msgpack value\")"},  // key text not UTF-8
        {"02 A1 61 00 A1 62 02 01 02", "Invalid(\"fdmap noncanonical offset\")"},
        {"01 A1 61 00 01 00", "Invalid(\"fdmap trailing/short value region\")"},
        {"01 A1 61 00 C1", "Invalid(\"fdmap msgpack value\")"},
        {"01 A1 61 00 A3 61", "Truncated"},
        // A nested fdmap is checked too.
        {"01 A1 61 00 D5 1E 02 C1", "Invalid(\"fdmap msgpack value\")"},
        // Directory faults come before value faults.
        {"02 A1 61 05 C1 00 01", "Invalid(\"fdmap msgpack value\")"},
    };
    for (const auto& c : cases) EXPECT_EQ(error_of(validate_fdmap(hex(c.payload))), c.error) << c.payload;
}

TEST(ValidateFdmap, AllowsThirtyTwoNestedLevels) {
    EXPECT_EQ(error_of(validate_fdmap(nested_payload(32))), "ok");
    EXPECT_EQ(error_of(validate_fdmap(nested_payload(33))), "Invalid(\"fdmap nesting too deep\")");
    EXPECT_EQ(error_of(validate_fdmap(hex("00"), 33)), "Invalid(\"fdmap nesting too deep\")");
}

TEST(DecodeFdmapEntries, KeepsDirectoryOrderAndDuplicates) {
    const auto decoded = decode_fdmap_entries(hex("03 A1 61 00 02 01 A1 61 02 01 02 03"));
    ASSERT_TRUE(decoded.has_value()) << error_of(decoded);
    EXPECT_EQ(*decoded, map({{str("a"), num(1)}, {num(2), num(2)}, {str("a"), num(3)}}));
    EXPECT_EQ(decode_fdmap_entries(hex("00")).value(), map({}));
}

TEST(DecodeFdmapEntries, LeavesNestedFdmapsAsExtensions) {
    const Value inner = fdmap_value({{str("b"), num(1)}});
    EXPECT_EQ(entries_of(fdmap_bytes({{str("a"), inner}})), Map({{str("a"), inner}}));
}

TEST(DecodeFdmapEntries, FollowsOffsetsThatAreNotCanonical) {
    // Values stored in the other order, and a gap before the value.
    EXPECT_EQ(decode_fdmap_entries(hex("02 A1 61 01 A1 62 00 01 02")).value(),
              map({{str("a"), num(2)}, {str("b"), num(1)}}));
    EXPECT_EQ(decode_fdmap_entries(hex("01 A1 61 01 FF 05")).value(), map({{str("a"), num(5)}}));
    // Extension codes 17..27 and 29 read as byte strings.
    EXPECT_EQ(decode_fdmap_entries(hex("01 A1 61 00 D4 11 AB")).value(),
              map({{str("a"), Value(Bin{hex("AB")})}}));
}

TEST(DecodeFdmapEntries, ReportsDamage) {
    const struct {
        const char* payload;
        const char* error;
    } cases[] = {
        {"", "Truncated"},
        {"05", "Invalid(\"fdmap count exceeds payload\")"},
        {"02 A1 61 00 01", "Truncated"},
        {"01 A1 61 05 01", "Truncated"},                     // offset past the end
        {"01 A1 61 00 A3 61", "Truncated"},
        {"01 A1 61 00 A1 FF", "Invalid(\"fdmap msgpack value\")"},  // value text not UTF-8
        {"01 A1 61 FF FF FF FF FF FF FF FF 01", "Truncated"},       // offset far beyond
    };
    for (const auto& c : cases) EXPECT_EQ(error_of(decode_fdmap_entries(hex(c.payload))), c.error) << c.payload;
}

// Many entries pointing at one value would turn a few bytes into as many copies of it as
// there are entries, and nested levels would multiply them.
TEST(DecodeFdmapEntries, RefusesEntriesThatShareAValue) {
    Bytes payload;
    (void)common::write_quic_varint(payload, 200);
    for (int i = 0; i < 200; ++i) common::append(payload, hex("A1 6B 00"));
    const Bytes big = encoded(Value(Bin{Bytes(4000, 7)}));
    common::append(payload, big);
    EXPECT_EQ(error_of(decode_fdmap_entries(payload)), "Invalid(\"fdmap values overlap\")");

    // An entry whose value starts inside another's.
    EXPECT_EQ(error_of(decode_fdmap_entries(hex("02 A1 61 00 A1 62 01 92 01 02"))), "Invalid(\"fdmap values overlap\")");
    // The same value twice, listed out of order.
    EXPECT_EQ(error_of(decode_fdmap_entries(hex("03 A1 61 01 A1 62 00 A1 63 01 01 02"))),
              "Invalid(\"fdmap values overlap\")");
}

TEST(DecodeFdmapEntries, LimitsNestingAcrossCallers) {
    // Whoever decodes a nested level passes the context on, as the Python conversion does.
    auto decode_chain = [](Bytes payload) -> std::string {
        FdmapDecodeContext context;
        for (;;) {
            auto decoded = decode_fdmap_entries(payload, context);
            if (!decoded) return decoded.error().debug();
            const Map& pairs = decoded->as<Map>();
            if (pairs.empty()) return "levels " + std::to_string(context.depth);
            payload = pairs[0].second.as<Ext>().payload;
            context = context.nested();
        }
    };
    EXPECT_EQ(decode_chain(nested_payload(32)), "levels 32");
    EXPECT_EQ(decode_chain(nested_payload(33)), "Invalid(\"fdmap nesting too deep\")");
    // A hostile chain thousands of levels deep is only a few kilobytes.
    EXPECT_EQ(decode_chain(nested_payload(3000)), "Invalid(\"fdmap nesting too deep\")");
}

TEST(MapHeader, ReadsEachClass) {
    EXPECT_EQ(read_map_header(hex("83")).value().count, 3u);
    EXPECT_EQ(read_map_header(hex("83")).value().length, 1u);
    EXPECT_EQ(read_map_header(hex("DE 01 02")).value().count, 0x102u);
    EXPECT_EQ(read_map_header(hex("DE 01 02")).value().length, 3u);
    EXPECT_EQ(read_map_header(hex("DF 00 01 00 00")).value().count, 0x10000u);
    EXPECT_EQ(read_map_header(hex("DF 00 01 00 00")).value().length, 5u);
    EXPECT_EQ(error_of(read_map_header(hex(""))), "Truncated");
    EXPECT_EQ(error_of(read_map_header(hex("DE 00"))), "Truncated");
    EXPECT_EQ(error_of(read_map_header(hex("DF 00 00 00"))), "Truncated");
    EXPECT_EQ(error_of(read_map_header(hex("93"))), "Invalid(\"set_path: not a msgpack map\")");
}

TEST(MapHeader, GrowsButNeverShrinksItsClass) {
    const struct {
        std::uint8_t old;
        std::uint64_t count;
        const char* written;
    } cases[] = {
        {0x80, 1, "81"},         {0x8E, 15, "8F"},          {0x8F, 16, "DE 00 10"},
        {0xDE, 3, "DE 00 03"},   {0xDF, 3, "DF 00 00 00 03"}, {0xDE, 65536, "DF 00 01 00 00"},
        {0x80, 65536, "DF 00 01 00 00"},
    };
    for (const auto& c : cases) {
        Bytes out;
        ASSERT_TRUE(write_map_header(c.old, c.count, out).has_value());
        EXPECT_EQ(to_hex(out), c.written);
        EXPECT_EQ(map_header_size(c.old, c.count), out.size());
    }
    Bytes out;
    EXPECT_EQ(error_of(write_map_header(0xDF, std::uint64_t{1} << 32, out)), "TooLarge");
    EXPECT_TRUE(out.empty());
}

}  // namespace
}  // namespace qzfastobjects::fdmap
