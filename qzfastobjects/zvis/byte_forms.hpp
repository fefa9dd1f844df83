#pragma once
// The byte forms of a zvisid: the 32-byte form, and the 8-byte short form.

#include <array>
#include <cstdint>

#include "qzfastobjects/common/bytes.hpp"
#include "qzfastobjects/common/result.hpp"
#include "qzfastobjects/zvis/zvis_error.hpp"

namespace qzfastobjects::zvis {

using common::ByteSpan;
using common::Result;

// 24 zero bytes, then the zvisid big-endian.
std::array<std::uint8_t, 32> zvis_to_bytes(std::uint64_t zvisid);

// The big-endian value of bytes 2 up to min(size, 10): at most eight bytes, 0 for fewer than
// three. This is the window peers send, not the one `zvis_to_bytes` writes: the 32-byte form
// read back here gives 0 (its bytes 2 to 9 are zero). Both forms are on the wire, so neither
// is adjusted to the other.
std::uint64_t zvis_from_bytes(ByteSpan data);

// Exactly eight bytes, big-endian, leading zeros included.
std::array<std::uint8_t, 8> zvis_to_bytes_max_short(std::uint64_t zvisid);

// `data` as one unsigned big-endian number of any length (leading zero bytes allowed, empty
// is 0); OutOfRange when it exceeds 2^64 - 1.
Result<std::uint64_t, ZvisError> zvis_from_bytes_max_short(ByteSpan data);

}  // namespace qzfastobjects::zvis
