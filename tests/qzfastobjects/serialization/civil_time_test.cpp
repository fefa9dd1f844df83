/*
 * Checks how a Timestamp, given as nanoseconds and signed seconds from 1970, becomes a CivilTime
 * with microsecond precision, and how the seconds come back from calendar fields. The tests cover
 * three things: rounding of the nanoseconds, including the carry into the next second, day or
 * month; the refusal of instants outside years 1 to 9999; and a round trip over every day in that
 * range.
 */
#include "qzfastobjects/serialization/civil_time.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace qzfastobjects::serialization {
namespace {

struct Case {
    std::int64_t secs;
    std::uint32_t nanos;
    CivilTime expected;
};

// Compares all seven fields one by one, so a single mismatch fails the case without needing an
// equality operator on CivilTime.
bool same(const CivilTime& a, const CivilTime& b) {
    return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour && a.minute == b.minute &&
           a.second == b.second && a.microsecond == b.microsecond;
}

// Nanoseconds round half to even into microseconds. For example, {-1, 999'999'500} is 500 ns
// before the epoch, which gives 999,999.5 µs, rounds to the even 1,000,000 and carries up to
// 1970-01-01 00:00:00. In the same way, 999,999,999 ns added to 951,868,799 s carries from the
// last second of 2000-02-29 into March 1.
TEST(CivilTime, EdgesOfTheRangeAndOfTheRounding) {
    const Case cases[] = {
        {0, 0, {1970, 1, 1, 0, 0, 0, 0}},
        {-1, 500'000'000, {1969, 12, 31, 23, 59, 59, 500'000}},
        {-1, 999'999'500, {1970, 1, 1, 0, 0, 0, 0}},       // half-way, rounds to even: a carry
        {0, 1'500, {1970, 1, 1, 0, 0, 0, 2}},              // half-way to even, up
        {0, 2'500, {1970, 1, 1, 0, 0, 0, 2}},              // half-way to even, down
        {0, 2'501, {1970, 1, 1, 0, 0, 0, 3}},
        {951'868'799, 999'999'999, {2000, 3, 1, 0, 0, 0, 0}},  // 2000-02-29 23:59:59 carries
        {kFirstCivilSecond, 1'000, {1, 1, 1, 0, 0, 0, 1}},
        {kFirstCivilSecond - 1, 999'999'500, {1, 1, 1, 0, 0, 0, 0}},
        {kLastCivilSecond, 999'999'499, {9999, 12, 31, 23, 59, 59, 999'999}},
        {32'503'680'000, 123'457'000, {3000, 1, 1, 0, 0, 0, 123'457}},
    };
    for (const Case& c : cases) {
        const auto civil = civil_from_timestamp(Timestamp{c.nanos, c.secs});
        ASSERT_TRUE(civil.has_value()) << c.secs;
        EXPECT_TRUE(same(*civil, c.expected)) << c.secs << " " << c.nanos;
    }
}

// Rounding can push an instant out of range. kLastCivilSecond plus 999,999,500 ns rounds up past
// year 9999. kFirstCivilSecond - 1 plus 999,999,499 ns rounds down to 999,999 µs and so stays
// before year 1.
TEST(CivilTime, OutsideTheYearsOneTo9999) {
    const Timestamp outside[] = {{999'999'500, kLastCivilSecond}, {0, kLastCivilSecond + 1},
                                 {999'999'499, kFirstCivilSecond - 1}, {0, std::numeric_limits<std::int64_t>::min()},
                                 {999'999'999, std::numeric_limits<std::int64_t>::max()}};
    for (const Timestamp& stamp : outside) EXPECT_FALSE(civil_from_timestamp(stamp).has_value()) << stamp.secs;
}

TEST(CivilTime, EveryDayComesBackToItsSeconds) {
    for (std::int64_t day = kFirstCivilSecond / kSecondsPerDay; day <= kLastCivilSecond / kSecondsPerDay; ++day) {
        // Takes the last second of each day, 86,399 s after its start. The time-of-day check below
        // then confirms that the fields read back as 23:59:59.
        const std::int64_t secs = day * kSecondsPerDay + 86'399;
        const auto civil = civil_from_timestamp(Timestamp{0, secs});
        ASSERT_TRUE(civil.has_value()) << day;
        ASSERT_EQ(seconds_from_civil(civil->year, civil->month, civil->day, civil->hour, civil->minute, civil->second),
                  secs);
        ASSERT_EQ(civil->hour * 3600 + civil->minute * 60 + civil->second, 86'399);
    }
}

}  // namespace
}  // namespace qzfastobjects::serialization
