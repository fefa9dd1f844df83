#pragma once
// MessagePack readers: owned (Value) and borrowed (ValueView), both iterative with an
// explicit stack so hostile nesting costs heap, never call stack.

#include <cstddef>
#include <cstdint>

#include "qzfastobjects/common/bytes.hpp"
#include "qzfastobjects/serialization/errors.hpp"
#include "qzfastobjects/serialization/value.hpp"
#include "qzfastobjects/serialization/value_view.hpp"

namespace qzfastobjects::serialization {

inline constexpr std::size_t kMaxOpenContainers = 1024;
inline constexpr std::size_t kMaxPreallocSlots = 4096;

struct DecodeOptions {
    bool raw_str = false;     // str items become Bin, no UTF-8 check
    bool ext_as_bin = true;   // codes 17..27 and 29 become Bin
};

// Decodes one value at `pos`; on success `pos` is just after it.
Result<Value, MsgpackError> decode_value(const std::uint8_t* bytes, std::size_t length, std::size_t& pos,
                                         DecodeOptions options = {});

// Same grammar, borrowed results; behaves as if ext_as_bin were set.
Result<ValueView, MsgpackError> decode_value_view(const std::uint8_t* bytes, std::size_t length,
                                                  std::size_t& pos, bool raw_str = false);

// One value spanning exactly all of `bytes` (ext_as_bin set); else ExtraBytes.
Result<Value, MsgpackError> decode_value_exact(common::ByteSpan bytes, bool raw_str);

// The verdict decode_value_exact would give, without building anything: success, or the
// same first error.
Result<void, MsgpackError> check_value_exact(common::ByteSpan bytes, bool raw_str);

// check_value_exact (str as text) in the same one pass, and, when the bytes are valid,
// whether they are exactly what encode_value writes for the value decode_value_exact reads
// from them: true only when that encoding succeeds (within the encoder's depth) and equals
// them byte for byte.
Result<bool, MsgpackError> check_value_encoder_form(common::ByteSpan bytes);

// Steps over `count` complete values without building them; no depth limit.
// Errors: Truncated or ReservedMarker. `pos` is left where it stopped.
Result<void, MsgpackError> skip_value(const std::uint8_t* bytes, std::size_t end, std::size_t& pos,
                                      std::size_t count = 1);

// One leaf value for the lazy getters: empty bytes are an empty map; errors speak WireError
// ("typed msgpack value").
Result<Value, WireError> decode_typed_value(common::ByteSpan bytes);

}  // namespace qzfastobjects::serialization
