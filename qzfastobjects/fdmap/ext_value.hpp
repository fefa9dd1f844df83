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
    const std::size_t header = wire::ext_header_length(bytes[0]);
    if (header == 0 || bytes.size() < header) return std::nullopt;
    const std::size_t length = wire::read_ext_length(bytes.data(), header);
    if (bytes.size() - header < length) return std::nullopt;
    return ExtValue{bytes[header - 1], bytes.subspan(header, length), header + length};
}

}  // namespace qzfastobjects::fdmap
