#include "qzfastobjects/zvis/object_id.hpp"

#include "qzfastobjects/zvis/object_types.hpp"

namespace qzfastobjects::zvis {

using common::Unexpected;

Result<std::uint64_t, ZvisError> zvis_object_id(std::uint64_t zvisid, std::int64_t object_type) {
    if (const auto range = zvis_object_id_range(object_type)) {
        if (zvisid >= range->first && zvisid < range->end) return zvisid - range->first;
        return Unexpected(ZvisError::invalid_object_id(zvisid, object_type));
    }
    if (zvis_object_type_name(object_type)) return Unexpected(ZvisError::no_object_id(object_type));
    return Unexpected(ZvisError::unnamed_type(object_type));
}

Result<std::uint64_t, ZvisError> zvis_from_object_id(std::int64_t object_id, std::int64_t object_type) {
    const auto range = zvis_object_id_range(object_type);
    if (!range) return Unexpected(ZvisError::no_range(object_type));
    // An int64 plus a range start (far below 2^63) cannot pass 2^64 - 1; only a negative
    // id deeper than the start can leave the unsigned range.
    if (object_id >= 0) return static_cast<std::uint64_t>(object_id) + range->first;
    const std::uint64_t below = 0 - static_cast<std::uint64_t>(object_id);  // |object_id|, INT64_MIN included
    if (below > range->first) return Unexpected(ZvisError::out_of_range());
    return range->first - below;
}

}  // namespace qzfastobjects::zvis
