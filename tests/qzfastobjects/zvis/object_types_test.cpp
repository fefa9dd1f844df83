/*
 * Tests the object type table: every name and code in table order, name lookup by exact code, and
 * the two object-id ranges, whose ends are excluded.
 */
#include "qzfastobjects/zvis/object_types.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qzfastobjects::zvis {
namespace {

TEST(ZvisObjectTypes, NameEntriesInTableOrder) {
    std::vector<std::pair<std::string, std::int64_t>> entries;
    // Copying into pairs lets one EXPECT_EQ compare the whole table, order included.
    for (const auto& e : zvis_type_name_entries()) entries.emplace_back(e.name, e.code);
    const std::vector<std::pair<std::string, std::int64_t>> expected = {
        {"vok", 0},     {"user", 2},       {"company", 3}, {"project", 4}, {"product", 5},
        {"service", 6}, {"doo", 7}, {"federation", 8}, {"region", 9},  {"freenet", 255},
    };
    EXPECT_EQ(entries, expected);
}

TEST(ZvisObjectTypes, NameLookup) {
    EXPECT_EQ(zvis_object_type_name(0), "vok");
    EXPECT_EQ(zvis_object_type_name(8), "federation");
    EXPECT_EQ(zvis_object_type_name(255), "freenet");
    // 255 + 2^32 shares its low 32 bits with the named code 255 but has no name, so lookup uses
    // the full 64-bit code.
    for (std::int64_t unnamed : {std::int64_t{1}, std::int64_t{10}, std::int64_t{254}, std::int64_t{256},
                                 std::int64_t{-1}, std::int64_t{255} + (std::int64_t{1} << 32)})
        EXPECT_FALSE(zvis_object_type_name(unnamed).has_value()) << unnamed;
}

// Type 9's end is 100000 + 2^32 = 4295067296, so that range holds exactly 2^32 ids. Type 8 holds
// 1000.
TEST(ZvisObjectTypes, Ranges) {
    const auto ranges = zvis_object_id_ranges();
    ASSERT_EQ(ranges.size(), 2u);
    EXPECT_EQ(ranges[0].type, 8);
    EXPECT_EQ(ranges[0].first, 2000u);
    EXPECT_EQ(ranges[0].end, 3000u);
    EXPECT_EQ(ranges[1].type, 9);
    EXPECT_EQ(ranges[1].first, 100000u);
    EXPECT_EQ(ranges[1].end, 4295067296u);
    EXPECT_EQ(zvis_object_id_range(9)->first, 100000u);
    // Code 2 has a name but no range, and -8 is the negation of a range type, not a match.
    EXPECT_FALSE(zvis_object_id_range(2).has_value());
    EXPECT_FALSE(zvis_object_id_range(-8).has_value());
}

}  // namespace
}  // namespace qzfastobjects::zvis
