#pragma once
// MessagePack writer for Value with the system's extension codes.

#include <cstddef>
#include <cstdint>

#include "qzfastobjects/common/bytes.hpp"
#include "qzfastobjects/serialization/errors.hpp"
#include "qzfastobjects/serialization/value.hpp"

namespace qzfastobjects::serialization {

// 512 nested containers encode, the 513th is refused.
inline constexpr std::size_t kMaxEncodeDepth = 512;

// Appends the encoding of `value` to `out`. On failure the bytes written so far stay in
// `out`; callers discard them.
Result<void, MsgpackError> encode_value(const Value& value, Bytes& out, std::size_t depth = 0);

class ScratchBuffer;

// The same into a scratch buffer, appended after what it holds.
Result<void, MsgpackError> encode_value(const Value& value, ScratchBuffer& out, std::size_t depth = 0);

// Exact byte count that encode_value would write, added to `total`.
Result<void, MsgpackError> encoded_len(const Value& value, std::size_t depth, std::size_t& total);

// Encodes through `scratch` (emptied first; left empty, keeping at most its kept capacity)
// and returns an exact-size copy of the encoding.
Result<Bytes, MsgpackError> encode_value_with_scratch(ScratchBuffer& scratch, const Value& value);

// Top-level encoding through this thread's scratch buffer (scratch_buffer.hpp); returns an
// exact copy.
Result<Bytes, MsgpackError> encode_value_to_vec(const Value& value);

// Appends the smallest extension header for a payload of `length` bytes (fixext for
// 1/2/4/8/16, else ext8/16/32). Shared with the fdmap and typed-layout writers.
void write_ext_header(Bytes& out, std::uint8_t code, std::size_t length);

// Length headers of the msgpack containers, smallest form.
void write_array_header(Bytes& out, std::uint32_t count);
void write_map_header(Bytes& out, std::uint32_t count);
void write_str_header(Bytes& out, std::uint32_t length);
void write_bin_header(Bytes& out, std::uint32_t length);

}  // namespace qzfastobjects::serialization
