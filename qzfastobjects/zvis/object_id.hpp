#pragma once
// Short object ids: the offset of a zvisid inside the range reserved for its object type.
//
// Nothing is cached here. An object id is a pure function of the zvisid and the type asked
// for; a holder that remembers an earlier answer must key it by both, or it will answer a
// different question (another type, or a zvisid changed since).

#include <cstdint>

#include "qzfastobjects/common/result.hpp"
#include "qzfastobjects/zvis/zvis_error.hpp"

namespace qzfastobjects::zvis {

using common::Result;

// The object id of `zvisid` as an object of `object_type`. Types without a range fail with
// NoObjectId when named and UnnamedType otherwise; a zvisid outside the type's range fails
// with InvalidObjectId.
Result<std::uint64_t, ZvisError> zvis_object_id(std::uint64_t zvisid, std::int64_t object_type);

// The zvisid of object `object_id` of `object_type`: the range start plus the id, computed
// exactly. The range end is not checked, so large ids give zvisids past the range. Types
// without a range fail with NoRange; a sum below 0 with OutOfRange.
Result<std::uint64_t, ZvisError> zvis_from_object_id(std::int64_t object_id, std::int64_t object_type);

}  // namespace qzfastobjects::zvis
