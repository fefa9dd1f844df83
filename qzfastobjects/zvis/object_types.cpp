/*
 * Holds the fixed tables of named object types and reserved zvisid ranges, handed out as spans and
 * searched linearly by type code.
 */
#include "qzfastobjects/zvis/object_types.hpp"

#include <array>

namespace qzfastobjects::zvis {

namespace {

constexpr std::array<ZvisTypeNameEntry, 10> kTypeNames = {{
    {"vok", 0},
    {"user", 2},
    {"company", 3},
    {"project", 4},
    {"product", 5},
    {"service", 6},
    {"doo", 7},
    {"federation", 8},
    {"region", 9},
    {"freenet", 255},
}};

// Both ranges are half-open, so region ids 0 to 2^32-1 map to zvisids 100000 to 100000+2^32-1,
// matching kObjectIdStart and kMaxObjectIds.
constexpr std::array<ZvisObjectIdRange, 2> kRanges = {{
    {8, 2000, 3000},
    {9, 100000, 100000 + (std::uint64_t{1} << 32)},
}};

}  // namespace

std::span<const ZvisTypeNameEntry> zvis_type_name_entries() { return kTypeNames; }

std::span<const ZvisObjectIdRange> zvis_object_id_ranges() { return kRanges; }

std::optional<std::string_view> zvis_object_type_name(std::int64_t type) {
    for (const auto& entry : kTypeNames)
        if (entry.code == type) return entry.name;
    return std::nullopt;
}

// A named type with no entry here, such as user (2), gives nullopt, which zvis_object_id turns
// into NoObjectId.
std::optional<ZvisObjectIdRange> zvis_object_id_range(std::int64_t type) {
    for (const auto& range : kRanges)
        if (range.type == type) return range;
    return std::nullopt;
}

}  // namespace qzfastobjects::zvis
