#pragma once
// Timestamps as calendar fields (proleptic Gregorian, UTC) and back, in integers only: a
// double cannot hold every microsecond far from 1970, and a value that comes back different
// is corrupted data. The range is the years 1 to 9999, the range of Python's datetime.

#include <cstdint>
#include <optional>

#include "qzfastobjects/serialization/value.hpp"

namespace qzfastobjects::serialization {

struct CivilTime {
    std::int32_t year;
    std::uint8_t month, day, hour, minute, second;
    std::uint32_t microsecond;
};

inline constexpr std::int64_t kSecondsPerDay = 86'400;

// Days from 1970-01-01 to the given date (negative before it); the year may be any.
constexpr std::int64_t days_from_civil(std::int64_t year, unsigned month, unsigned day) {
    year -= month <= 2;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto year_of_era = static_cast<unsigned>(year - era * 400);
    const unsigned day_of_year = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    return era * 146'097 + static_cast<std::int64_t>(day_of_era) - 719'468;
}

inline constexpr std::int64_t kFirstCivilSecond = days_from_civil(1, 1, 1) * kSecondsPerDay;
inline constexpr std::int64_t kLastCivilSecond = days_from_civil(10'000, 1, 1) * kSecondsPerDay - 1;

// Seconds since the epoch of the given moment (a whole second).
constexpr std::int64_t seconds_from_civil(std::int64_t year, unsigned month, unsigned day, unsigned hour,
                                          unsigned minute, unsigned second) {
    return days_from_civil(year, month, day) * kSecondsPerDay + hour * 3600 + minute * 60 + second;
}

// The timestamp to the microsecond: nanoseconds rounded half to even, a rounding that
// reaches a whole second carried into it. Nothing when the result lies outside the years
// 1 to 9999.
constexpr std::optional<CivilTime> civil_from_timestamp(const Timestamp& stamp) {
    std::int64_t secs = stamp.secs;
    std::uint32_t micros = stamp.nanos / 1000;
    const std::uint32_t rest = stamp.nanos % 1000;
    if (rest > 500 || (rest == 500 && micros % 2 == 1)) ++micros;
    if (secs < kFirstCivilSecond - 1 || secs > kLastCivilSecond) return std::nullopt;
    if (micros >= 1'000'000) micros -= 1'000'000, ++secs;
    if (secs < kFirstCivilSecond || secs > kLastCivilSecond) return std::nullopt;

    // Days and the second of the day, both rounded down; then the date from the days.
    std::int64_t days = secs / kSecondsPerDay;
    std::int64_t of_day = secs % kSecondsPerDay;
    if (of_day < 0) of_day += kSecondsPerDay, --days;
    days += 719'468;
    const std::int64_t era = (days >= 0 ? days : days - 146'096) / 146'097;
    const auto day_of_era = static_cast<unsigned>(days - era * 146'097);
    const unsigned year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36'524 - day_of_era / 146'096) / 365;
    const unsigned day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    const unsigned shifted_month = (5 * day_of_year + 2) / 153;
    const unsigned month = shifted_month < 10 ? shifted_month + 3 : shifted_month - 9;
    const std::int64_t year = static_cast<std::int64_t>(year_of_era) + era * 400 + (month <= 2);
    return CivilTime{static_cast<std::int32_t>(year),
                     static_cast<std::uint8_t>(month),
                     static_cast<std::uint8_t>(day_of_year - (153 * shifted_month + 2) / 5 + 1),
                     static_cast<std::uint8_t>(of_day / 3600),
                     static_cast<std::uint8_t>(of_day / 60 % 60),
                     static_cast<std::uint8_t>(of_day % 60),
                     micros};
}

}  // namespace qzfastobjects::serialization
