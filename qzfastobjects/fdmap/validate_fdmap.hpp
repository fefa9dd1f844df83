#pragma once
// The full check of an fdmap payload that cookie bytes pass on arrival: a well-formed
// directory, canonical offsets, values that fill the value region exactly, and the same
// for every fdmap stored directly as a value, down to a fixed nesting limit.

#include <cstddef>

#include "qzfastobjects/common/bytes.hpp"
#include "qzfastobjects/fdmap/fdmap_error.hpp"

namespace qzfastobjects::fdmap {

// Levels of fdmap allowed below the top-level map (which is depth 0).
inline constexpr std::size_t kMaxFdmapNesting = 32;

// Nothing, or the first fault: "fdmap nesting too deep", Truncated, "fdmap count exceeds
// payload", "fdmap msgpack value", "fdmap noncanonical offset", "fdmap trailing/short
// value region". Directory faults come before value faults; values are checked in order,
// each value's offset, then the value, then the fdmap it holds.
Result<void, WireError> validate_fdmap(common::ByteSpan payload, std::size_t depth = 0);

}  // namespace qzfastobjects::fdmap
