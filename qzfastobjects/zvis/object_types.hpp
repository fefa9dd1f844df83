#pragma once
// The fixed vocabulary of the identity system: named object types, and the numeric ranges
// of zvisids reserved for the types that have short object ids.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace qzfastobjects::zvis {

struct ZvisTypeNameEntry {
    std::string_view name;
    std::int64_t code;
};

// zvisids from `first` (inclusive) to `end` (exclusive) belong to objects of `type`; the
// object id is the offset from `first`.
struct ZvisObjectIdRange {
    std::int64_t type;
    std::uint64_t first;
    std::uint64_t end;
};

// The ten named types in their fixed order: vok 0, user 2, ..., region 9, freenet 255.
std::span<const ZvisTypeNameEntry> zvis_type_name_entries();

// federation (8): 2000..3000; region (9): 100000..100000 + 2^32.
std::span<const ZvisObjectIdRange> zvis_object_id_ranges();

// Code 1 and every code not in the table have no name.
std::optional<std::string_view> zvis_object_type_name(std::int64_t type);

std::optional<ZvisObjectIdRange> zvis_object_id_range(std::int64_t type);

}  // namespace qzfastobjects::zvis
