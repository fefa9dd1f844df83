#pragma once
// Fixed-width elements in their little-endian wire order, both ways.

#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <type_traits>

#include "qzfastobjects/common/bytes.hpp"
#include "qzfastobjects/typed/dtype.hpp"

namespace qzfastobjects::typed {

template <FixedElement T>
void append_le_elements(common::Bytes& out, std::span<const T> elements) {
    const std::size_t at = out.size();
    out.resize(at + elements.size() * sizeof(T));
    std::uint8_t* dst = out.data() + at;
    if constexpr (std::is_same_v<T, bool>) {
        // Stored as exactly 0 or 1, whatever the platform's bool looks like.
        for (bool b : elements) *dst++ = b ? 1 : 0;
    } else if constexpr (std::is_same_v<T, U256Bytes> || sizeof(T) == 1 ||
                         std::endian::native == std::endian::little) {
        if (!elements.empty()) std::memcpy(dst, elements.data(), elements.size() * sizeof(T));
    } else {
        for (const T& element : elements) {
            std::uint8_t raw[sizeof(T)];
            std::memcpy(raw, &element, sizeof(T));
            for (std::size_t i = 0; i < sizeof(T); ++i) *dst++ = raw[sizeof(T) - 1 - i];
        }
    }
}

// One element from its wire bytes; `bytes` holds at least sizeof(T) of them. A bool is
// true for any byte but 0.
template <FixedElement T>
T read_le_element(const std::uint8_t* bytes) {
    if constexpr (std::is_same_v<T, bool>) {
        return bytes[0] != 0;
    } else {
        T element;
        if constexpr (std::is_same_v<T, U256Bytes> || sizeof(T) == 1 || std::endian::native == std::endian::little) {
            std::memcpy(&element, bytes, sizeof(T));
        } else {
            std::uint8_t raw[sizeof(T)];
            for (std::size_t i = 0; i < sizeof(T); ++i) raw[i] = bytes[sizeof(T) - 1 - i];
            std::memcpy(&element, raw, sizeof(T));
        }
        return element;
    }
}

}  // namespace qzfastobjects::typed
