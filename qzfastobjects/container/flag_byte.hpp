#pragma once
// The header flag byte that carries a CompressionInfo: on (bit 7), use_map (bit 6), alg
// (bits 5..2), level (bits 1..0).

#include <cstdint>

#include "qzfastobjects/common/result.hpp"
#include "qzfastobjects/common/wire_error.hpp"
#include "qzfastobjects/compress/compression_info.hpp"

namespace qzfastobjects::container {

// Every byte unpacks; each field then holds a value within its width.
constexpr compress::CompressionInfo unpack_flag_byte(std::uint8_t flags) {
    return {static_cast<std::uint8_t>(flags >> 7), static_cast<std::uint8_t>((flags >> 6) & 1),
            static_cast<std::uint8_t>((flags >> 2) & 15), static_cast<std::uint8_t>(flags & 3)};
}

// A field beyond its width is TooLarge. Whether the values are supported is not asked here:
// compress_body and the container decoders judge that.
constexpr common::Result<std::uint8_t, common::WireError> pack_flag_byte(const compress::CompressionInfo& info) {
    if (info.on > 1 || info.use_map > 1 || info.alg > 15 || info.level > 3)
        return common::Unexpected(common::WireError::too_large());
    return static_cast<std::uint8_t>(info.on << 7 | info.use_map << 6 | info.alg << 2 | info.level);
}

}  // namespace qzfastobjects::container
