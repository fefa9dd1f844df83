#pragma once
// What one reading of a received MessagePack value found.

#include <cstdint>

namespace qzfastobjects::serialization {

// The bytes are byte for byte what the encoder writes for the value (to be kept as they
// came), another spelling of a valid value (to be encoded anew before it is kept), or the
// reading failed, whether the bytes are no value or the reader's own building refused one
// (nothing is kept).
enum class ReadVerdict : std::uint8_t { EncoderForm, OtherSpelling, Failed };

}  // namespace qzfastobjects::serialization
