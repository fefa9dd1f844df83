/*
 * Tests typed maps. Key and value columns are built from fixed-width numbers or from
 * variable-width strings or bytes, and build_typed_map joins two equal-length columns into a
 * kTypedMap extension. typedmap_header parses that payload back into a view with a key region and
 * a value region. The layout is key tag, value tag, sorted byte, count, key region length, key
 * region, and then the value region running to the end.
 */
#include "qzfastobjects/typed/typedmap.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qzfastobjects/serialization/ext_code.hpp"
#include "typed_test_support.hpp"

namespace qzfastobjects::typed {
namespace {

using serialization::ext_code::kTypedMap;
using testing::error_of;
using testing::ext_hex;
using testing::hex;
using testing::to_hex;

TypedColumn u8_column(std::vector<std::uint8_t> elements) {
    return typed_column_from_slice<std::uint8_t>(elements);
}

TypedColumn str_column(const std::vector<std::string>& items) {
    auto column = typed_var_column_from_slice(VarKind::Str, items);
    EXPECT_TRUE(column.has_value());
    return std::move(column).value();
}

// Reads each region both by index and with a cursor; the two must agree item for item and both
// must stop exactly at count.
std::vector<std::string> region_hex(const TypedRegion& region) {
    std::vector<std::string> out;
    TypedRegionCursor cursor(region);
    for (std::uint64_t i = 0; i < region.count; ++i) {
        const auto item = typed_region_item(region, i);
        const auto walked = cursor.next();
        EXPECT_EQ(item.has_value(), walked.has_value());
        if (item && walked) {
            EXPECT_EQ(to_hex(*item), to_hex(*walked));
        }
        out.push_back(item ? to_hex(*item) : "<none>");
    }
    EXPECT_FALSE(cursor.next().has_value());
    EXPECT_FALSE(typed_region_item(region, region.count).has_value());
    return out;
}

// A fixed column holds its elements little-endian. A variable column holds one offset per item
// followed by the item bytes, so 01, empty and 02 03 give offsets 00 01 01 and data 01 02 03.
TEST(TypedColumns, BuildRegionsWithCountAndTag) {
    const std::int16_t values[] = {-1, 2};
    const TypedColumn fixed = typed_column_from_slice<std::int16_t>(values);
    EXPECT_EQ(to_hex(fixed.region), "FF FF 02 00");
    EXPECT_EQ(fixed.count, 2u);
    EXPECT_EQ(fixed.tag, DType::I16);

    const std::vector<Bytes> items = {hex("01"), hex(""), hex("02 03")};
    const auto bin = typed_var_column_from_slice(VarKind::Bin, items);
    ASSERT_TRUE(bin.has_value());
    EXPECT_EQ(to_hex(bin->region), "00 01 01 01 02 03");
    EXPECT_EQ(bin->count, 3u);
    EXPECT_EQ(bin->tag, DType::Bin);
    EXPECT_EQ(str_column({"x"}).tag, DType::Str);

    const auto raw = typed_column_from_le_bytes(DType::Bool, hex("01 00"));
    ASSERT_TRUE(raw.has_value());
    EXPECT_EQ(raw->count, 2u);
    // Two bytes cannot hold one u32, and Bin is refused because it is variable-width.
    EXPECT_EQ(error_of(typed_column_from_le_bytes(DType::U32, hex("01 00"))), R"(Invalid("typedmap num region length"))");
    EXPECT_EQ(error_of(typed_column_from_le_bytes(DType::Bin, hex("01"))), R"(Invalid("typedmap tag"))");
}

TEST(TypedMapWriter, LaysOutTheMap) {
    // Tracing 00 0C 01 02 02 01 02 00 01 78 79 7A: u8 keys, Str values, sorted 1, count 2, a
    // 2-byte key region 01 02, then offsets 00 01 over "x" and "yz". The flag changes only the
    // third byte.
    EXPECT_EQ(ext_hex(build_typed_map(u8_column({1, 2}), str_column({"x", "yz"}), true), kTypedMap),
              "00 0C 01 02 02 01 02 00 01 78 79 7A");
    EXPECT_EQ(ext_hex(build_typed_map(u8_column({1, 2}), str_column({"x", "yz"}), false), kTypedMap),
              "00 0C 00 02 02 01 02 00 01 78 79 7A");
    EXPECT_EQ(ext_hex(build_typed_map(u8_column({}), str_column({}), true), kTypedMap), "00 0C 01 00 00");
}

TEST(TypedMapWriter, RefusesColumnsOfDifferentLengths) {
    EXPECT_EQ(error_of(build_typed_map(u8_column({1}), u8_column({}), true)),
              R"(Invalid("typed_map key/value count mismatch"))");
}

TEST(TypedMapReader, ReadsBackWhatTheWriterWrote) {
    const auto value = build_typed_map(u8_column({1, 2}), str_column({"x", "yz"}), true);
    ASSERT_TRUE(value.has_value());
    const auto& payload = value->as<serialization::Ext>().payload;
    const auto view = typedmap_header(payload);
    ASSERT_TRUE(view.has_value()) << view.error().debug();
    EXPECT_EQ(view->key_tag, DType::U8);
    EXPECT_EQ(view->value_tag, DType::Str);
    EXPECT_EQ(view->sorted, 1);
    EXPECT_EQ(view->count, 2u);
    EXPECT_EQ(region_hex(view->keys), (std::vector<std::string>{"01", "02"}));
    EXPECT_EQ(region_hex(view->values), (std::vector<std::string>{"78", "79 7A"}));
}

TEST(TypedMapReader, KeepsTheSortedByteAsStoredAndRepeatedKeys) {
    // The sorted byte is kept whatever its value, and neither key order nor uniqueness is checked.
    for (std::uint8_t sorted : {0x00, 0x01, 0x7f, 0xff}) {
        auto payload = hex("00 00 00 02 02 01 01 05 06");
        payload[2] = sorted;
        const auto view = typedmap_header(payload);
        ASSERT_TRUE(view.has_value());
        EXPECT_EQ(view->sorted, sorted);
        EXPECT_EQ(region_hex(view->keys), (std::vector<std::string>{"01", "01"}));
        EXPECT_EQ(region_hex(view->values), (std::vector<std::string>{"05", "06"}));
    }
}

TEST(TypedMapReader, HeaderErrors) {
    struct Case {
        const char* payload;
        const char* error;
    };
    // A count beyond the payload is refused before any region is read. A fixed region must be
    // exactly count × width, so one u8 key in two bytes fails. Offsets must not fall or pass the
    // data, and a lone 40, or no offsets at all, is Truncated.
    const Case cases[] = {
        {"", "Truncated"},
        {"00 00 01", "Truncated"},
        {"00 00 01 40", "Truncated"},
        {"00 00 01 05 00", R"(Invalid("typedmap count exceeds payload"))"},
        {"00 00 01 01", "Truncated"},
        {"00 00 01 01 40", "Truncated"},
        {"00 00 01 01 02 07", "Truncated"},
        {"0E 00 01 00 00", R"(Invalid("typedmap tag"))"},
        {"00 0E 01 00 00", R"(Invalid("typedmap tag"))"},
        // Keys are judged first.
        {"0E 0E 01 00 00", R"(Invalid("typedmap tag"))"},
        {"00 02 01 02 02 01 02 00 00 00", R"(Invalid("typedmap num region length"))"},
        {"00 00 01 01 02 07 00", R"(Invalid("typedmap num region length"))"},
        {"00 0C 01 02 02 01 02 01 00 78 79", R"(Invalid("typedmap offset"))"},
        {"00 0C 01 02 02 01 02 00 05 78 79", R"(Invalid("typedmap offset"))"},
        {"00 0D 01 02 02 01 02 00", "Truncated"},
        {"00 0D 01 02 02 01 02 00 40", "Truncated"},
    };
    for (const Case& c : cases) EXPECT_EQ(error_of(typedmap_header(hex(c.payload))), c.error) << c.payload;
}

TEST(TypedMapReader, RegionCheckOnItsOwn) {
    // A count of 2^62 is refused as TooLarge before the empty region is compared.
    EXPECT_EQ(error_of(typedmap_region_check(6, {}, std::uint64_t{1} << 62)), "TooLarge");
    EXPECT_EQ(error_of(typedmap_region_check(11, hex("00"), 0)), R"(Invalid("typedmap num region length"))");
    EXPECT_EQ(error_of(typedmap_region_check(200, {}, 0)), R"(Invalid("typedmap tag"))");
    // A count far beyond the region stops at the region's end, not after count steps.
    EXPECT_EQ(error_of(typedmap_region_check(12, hex("00 00"), ~std::uint64_t{0})), "Truncated");
    const auto unused = hex("41 42");
    // With count 0, any region bytes are accepted and left unread.
    const auto empty = typedmap_region_check(13, unused, 0);
    ASSERT_TRUE(empty.has_value());
    EXPECT_EQ(empty->count, 0u);
    const auto region = hex("01 02 58 61 62");
    // Bytes before the first offset belong to no item, so offsets 01 02 over 58 61 62 give the
    // items 61 and 62.
    const auto skipped = typedmap_region_check(12, region, 2);
    ASSERT_TRUE(skipped.has_value());
    EXPECT_EQ(region_hex(*skipped), (std::vector<std::string>{"61", "62"}));
}

}  // namespace
}  // namespace qzfastobjects::typed
