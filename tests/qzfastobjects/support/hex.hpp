#pragma once
// Hex spelling of bytes for the core tests, so expected wire bytes read as they are written,
// and bodies spelled in parts (headers, frames, blocks) joined in order.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "qzfastobjects/common/bytes.hpp"

namespace qzfastobjects::testing {

// "C7 00 05" -> {0xC7, 0x00, 0x05}; anything but a hex digit (spaces) is ignored.
inline common::Bytes hex(std::string_view text) {
    common::Bytes out;
    int high = -1;
    for (char c : text) {
        int digit;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        else continue;
        if (high < 0) {
            high = digit;
        } else {
            out.push_back(static_cast<std::uint8_t>(high * 16 + digit));
            high = -1;
        }
    }
    return out;
}

// {0xC7, 0x00} -> "C7 00"
inline std::string to_hex(common::ByteSpan bytes) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    for (std::uint8_t b : bytes) {
        if (!out.empty()) out.push_back(' ');
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    return out;
}

// The parts, one after another.
inline common::Bytes cat(std::initializer_list<common::Bytes> parts) {
    common::Bytes out;
    for (const common::Bytes& part : parts) common::append(out, part);
    return out;
}

}  // namespace qzfastobjects::testing
