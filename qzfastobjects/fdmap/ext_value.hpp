#pragma once
// An extension value read from its header alone, for walks that must recognise a nested
// fdmap among values they only step over.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "qzfastobjects/common/bytes.hpp"
#include "qzfastobjects/serialization/wire_forms.hpp"

namespace qzfastobjects::fdmap {

struct ExtValue {
    std::uint8_t code;
    common::ByteSpan payload;
    std::size_t total;  // header plus payload
};

// The extension value at the start of `bytes`; none when the first byte opens no extension
// or the value runs past the bytes.
inline std::optional<ExtValue> read_ext_value(common::ByteSpan bytes) {
    namespace wire = serialization::wire;
    if (bytes.empty()) return std::nullopt;
    const std::uint8_t marker = bytes[0];
    const std::size_t header = wire::ext_header_length(marker);
    if (header == 0 || bytes.size() < header) return std::nullopt;
    const std::size_t length = wire::is_fixext(marker)
                                   ? wire::fixext_length(marker)
                                   : static_cast<std::size_t>(common::get_be(bytes.data() + 1, static_cast<unsigned>(header - 2)));
    if (bytes.size() - header < length) return std::nullopt;
    return ExtValue{bytes[header - 1], bytes.subspan(header, length), header + length};
}

}  // namespace qzfastobjects::fdmap
