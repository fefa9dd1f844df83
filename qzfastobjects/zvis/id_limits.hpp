#pragma once
// Bounds of the identity system's numbers that the Python layer checks ids against; the
// module itself keeps to the per-type ranges of object_types.hpp.

#include <array>
#include <cstdint>

namespace qzfastobjects::zvis {

// zvisids of objects with short ids start here; every zvisid stays below the end (2^48).
inline constexpr std::uint64_t kObjectIdStart = 100000;
inline constexpr std::uint64_t kObjectIdEnd = std::uint64_t{1} << 48;

struct MaxObjectId {
    std::int64_t type;
    std::uint64_t count;  // object ids of the type run from 0 below this
};

// Regions (9) number 2^32 objects.
inline constexpr std::array<MaxObjectId, 1> kMaxObjectIds = {{{9, std::uint64_t{1} << 32}}};

}  // namespace qzfastobjects::zvis
