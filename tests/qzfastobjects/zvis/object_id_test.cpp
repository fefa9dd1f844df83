/*
 * Tests the mapping between a zvisid and a per-type object id. For types 8 and 9, zvis_object_id
 * subtracts the range's first value and refuses zvisids outside the half-open range. Named types
 * without a range and unnamed codes each get their own error. zvis_from_object_id adds the signed
 * id to the range start and checks only that the sum fits a u64, not that it falls inside the
 * range.
 */
#include "qzfastobjects/zvis/object_id.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace qzfastobjects::zvis {
namespace {

constexpr auto kInt64Min = std::numeric_limits<std::int64_t>::min();
constexpr auto kInt64Max = std::numeric_limits<std::int64_t>::max();
constexpr auto kUint64Max = std::numeric_limits<std::uint64_t>::max();

// Traces: 2500 - 2000 = 500 for type 8. For type 9, 4295067295 - 100000 = 4294967295 is the
// largest id.
TEST(ZvisObjectId, OffsetInsideTheTypesRange) {
    const struct {
        std::uint64_t zvisid;
        std::int64_t type;
        std::uint64_t id;
    } cases[] = {
        {2000, 8, 0}, {2500, 8, 500}, {2999, 8, 999}, {100000, 9, 0}, {4295067295u, 9, 4294967295u},
    };
    for (const auto& c : cases) {
        auto id = zvis_object_id(c.zvisid, c.type);
        ASSERT_TRUE(id.has_value()) << c.zvisid << " as " << c.type;
        EXPECT_EQ(*id, c.id);
    }
}

// An answer depends only on the question: asking for another type, or after the zvisid
// changed, must not return an id computed earlier.
TEST(ZvisObjectId, AnswersEveryQuestionAfresh) {
    ASSERT_EQ(zvis_object_id(2500, 8).value(), 500u);
    auto region = zvis_object_id(2500, 9);
    ASSERT_FALSE(region.has_value());
    // The message gives the zvisid itself, not an offset, and names the type by its table name.
    EXPECT_EQ(region.error().message(), "Invalid object_id 2500 for object type region");

    ASSERT_EQ(zvis_object_id(2600, 8).value(), 600u);
    EXPECT_EQ(zvis_object_id(2500, 8).value(), 500u);
}

// 1999 is one below type 8's first value and 3000 equals its end, which is excluded. Codes 0, 2, 7
// and 255 have names but no range. Codes 1, 10, 256 and the negatives have no name at all.
TEST(ZvisObjectId, Errors) {
    const struct {
        std::uint64_t zvisid;
        std::int64_t type;
        ZvisError error;
        const char* message;
    } cases[] = {
        {2500, 9, ZvisError::invalid_object_id(2500, 9), "Invalid object_id 2500 for object type region"},
        {1999, 8, ZvisError::invalid_object_id(1999, 8), "Invalid object_id 1999 for object type federation"},
        {3000, 8, ZvisError::invalid_object_id(3000, 8), "Invalid object_id 3000 for object type federation"},
        {4295067296u, 9, ZvisError::invalid_object_id(4295067296u, 9),
         "Invalid object_id 4295067296 for object type region"},
        {kUint64Max, 9, ZvisError::invalid_object_id(kUint64Max, 9),
         "Invalid object_id 18446744073709551615 for object type region"},
        {2500, 0, ZvisError::no_object_id(0), "Object type vok has no supported object_id"},
        {2500, 2, ZvisError::no_object_id(2), "Object type user has no supported object_id"},
        {2500, 7, ZvisError::no_object_id(7), "Object type doo has no supported object_id"},
        {2500, 255, ZvisError::no_object_id(255), "Object type freenet has no supported object_id"},
        {2500, 1, ZvisError::unnamed_type(1), "Unknown object type 1"},
        {2500, 10, ZvisError::unnamed_type(10), "Unknown object type 10"},
        {2500, 256, ZvisError::unnamed_type(256), "Unknown object type 256"},
        {2500, -1, ZvisError::unnamed_type(-1), "Unknown object type -1"},
        {2500, kInt64Min, ZvisError::unnamed_type(kInt64Min), "Unknown object type -9223372036854775808"},
    };
    for (const auto& c : cases) {
        auto id = zvis_object_id(c.zvisid, c.type);
        ASSERT_FALSE(id.has_value()) << c.message;
        EXPECT_EQ(id.error(), c.error) << c.message;
        EXPECT_EQ(id.error().message(), c.message);
    }
}

// -2000 + 2000 = 0 is the smallest result. -1 + 100000 = 99999 succeeds although it lies below the
// type-9 range. kInt64Max + 100000 still fits because it stays below 2^64.
TEST(ZvisFromObjectId, RangeStartPlusId) {
    const struct {
        std::int64_t id;
        std::int64_t type;
        std::uint64_t zvisid;
    } cases[] = {
        {0, 8, 2000},
        {500, 8, 2500},
        {5000, 8, 7000},  // past the range end: not checked here
        {0, 9, 100000},
        {-2000, 8, 0},
        {-100000, 9, 0},
        {-1, 9, 99999},
        {kInt64Max, 9, static_cast<std::uint64_t>(kInt64Max) + 100000},
    };
    for (const auto& c : cases) {
        auto zvisid = zvis_from_object_id(c.id, c.type);
        ASSERT_TRUE(zvisid.has_value()) << c.id << " as " << c.type;
        EXPECT_EQ(*zvisid, c.zvisid);
    }
    // The zvisid made from an id past the range does not map back.
    EXPECT_EQ(zvis_object_id(zvis_from_object_id(5000, 8).value(), 8).error(), ZvisError::invalid_object_id(7000, 8));
}

// -2001 + 2000 = -1 and kInt64Min give negative sums, so they are out_of_range. The type is
// checked before the sum, so -5000 with type 1 reports no_range.
TEST(ZvisFromObjectId, Errors) {
    const struct {
        std::int64_t id;
        std::int64_t type;
        ZvisError error;
        const char* message;
    } cases[] = {
        {-2001, 8, ZvisError::out_of_range(), "zvisid out of u64 range"},
        {-100001, 9, ZvisError::out_of_range(), "zvisid out of u64 range"},
        {kInt64Min, 8, ZvisError::out_of_range(), "zvisid out of u64 range"},
        {1, 2, ZvisError::no_range(2), "no object_id range for type 2"},
        {1, 0, ZvisError::no_range(0), "no object_id range for type 0"},
        {-5000, 1, ZvisError::no_range(1), "no object_id range for type 1"},  // the type is checked first
        {1, -9, ZvisError::no_range(-9), "no object_id range for type -9"},
    };
    for (const auto& c : cases) {
        auto zvisid = zvis_from_object_id(c.id, c.type);
        ASSERT_FALSE(zvisid.has_value()) << c.message;
        EXPECT_EQ(zvisid.error(), c.error) << c.message;
        EXPECT_EQ(zvisid.error().message(), c.message);
    }
    // The error keeps the requested type code, readable through object_type().
    EXPECT_EQ(zvis_from_object_id(1, 2).error().object_type(), 2);
}

}  // namespace
}  // namespace qzfastobjects::zvis
