#pragma once
// Decoding an fdmap payload into a Value::Map, for whole-map readers: cookie decoding and
// the conversion of extension values of type 30 to Python dicts.
//
// Nested fdmap values come out as Value::Ext 30; whoever decodes those in turn passes
// `context.nested()` back in, so the nesting limit holds across the whole chain, however
// the levels are reached (directly, or through arrays and maps of a decoded value).

#include <cstddef>

#include "qzfastobjects/common/bytes.hpp"
#include "qzfastobjects/fdmap/fdmap_error.hpp"
#include "qzfastobjects/fdmap/validate_fdmap.hpp"
#include "qzfastobjects/serialization/value.hpp"

namespace qzfastobjects::fdmap {

using serialization::Value;

struct FdmapDecodeContext {
    std::size_t depth = 0;  // fdmap levels above this one; the top-level map is 0

    constexpr FdmapDecodeContext nested() const { return {depth + 1}; }
};

// The directory's keys and their values in directory order, duplicates kept; keys and
// values decoded with strings as text and extension codes 17..27 and 29 as byte strings.
// Offsets need not be canonical, but the value regions of distinct entries must not
// overlap: otherwise a few bytes could stand for any number of copies of one large value.
// Errors: "fdmap nesting too deep" (context.depth above 32), Truncated (empty payload,
// short count or directory, a value running past the end), "fdmap count exceeds payload",
// "fdmap msgpack value", "fdmap values overlap".
Result<Value, WireError> decode_fdmap_entries(common::ByteSpan payload, FdmapDecodeContext context = {});

}  // namespace qzfastobjects::fdmap
