#pragma once
// Every MessagePack marker of the system and the one form each value takes: the smallest
// form of each header and number, written at a raw pointer that has room for it (kMaxHeader
// bytes). Both encoders (Value and the binding's Python objects), encoded_len, the public
// header writers and the decode loop take their markers and sizes from here, so none can
// disagree with another. One table is built apart: the binding's branch-free int writer
// (qzpyobjects/conversion/flat_int_forms.hpp) takes its markers and room from here but
// derives each int form's width again from sign and bit width, and its test holds every
// form to put_int and put_uint at every width boundary of both signs.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "qzfastobjects/serialization/big_endian.hpp"
#include "qzfastobjects/serialization/ext_code.hpp"

namespace qzfastobjects::serialization::wire {

inline constexpr std::size_t kMaxHeader = 9;  // marker + 8 bytes, the widest number

namespace marker {
inline constexpr std::uint8_t kPosFixIntMax = 0x7F;
inline constexpr std::uint8_t kFixMap = 0x80, kFixArray = 0x90, kFixStr = 0xA0;
inline constexpr std::uint8_t kNil = 0xC0, kReserved = 0xC1, kFalse = 0xC2, kTrue = 0xC3;
inline constexpr std::uint8_t kBin8 = 0xC4, kBin16 = 0xC5, kBin32 = 0xC6;
inline constexpr std::uint8_t kExt8 = 0xC7, kExt16 = 0xC8, kExt32 = 0xC9;
inline constexpr std::uint8_t kFloat32 = 0xCA, kFloat64 = 0xCB;
inline constexpr std::uint8_t kUInt8 = 0xCC, kUInt16 = 0xCD, kUInt32 = 0xCE, kUInt64 = 0xCF;
inline constexpr std::uint8_t kInt8 = 0xD0, kInt16 = 0xD1, kInt32 = 0xD2, kInt64 = 0xD3;
inline constexpr std::uint8_t kFixExt1 = 0xD4, kFixExt2 = 0xD5, kFixExt4 = 0xD6, kFixExt8 = 0xD7,
                              kFixExt16 = 0xD8;
inline constexpr std::uint8_t kStr8 = 0xD9, kStr16 = 0xDA, kStr32 = 0xDB;
inline constexpr std::uint8_t kArray16 = 0xDC, kArray32 = 0xDD, kMap16 = 0xDE, kMap32 = 0xDF;
inline constexpr std::uint8_t kNegFixIntMin = 0xE0;
}  // namespace marker

// Lengths and counts held in the low bits of the fix forms.
inline constexpr std::uint8_t kFixMapMask = 0x0F, kFixArrayMask = 0x0F, kFixStrMask = 0x1F;

inline std::uint8_t* put_byte(std::uint8_t* p, std::uint8_t byte) {
    *p = byte;
    return p + 1;
}

inline std::uint8_t* put_nil(std::uint8_t* p) { return put_byte(p, marker::kNil); }

inline std::uint8_t* put_bool(std::uint8_t* p, bool value) {
    return put_byte(p, value ? marker::kTrue : marker::kFalse);
}

// Every double takes float 64; float 32 is read but never written.
inline constexpr std::size_t kFloatSize = 9;
inline std::uint8_t* put_float(std::uint8_t* p, double value) {
    return be::store<std::uint64_t>(put_byte(p, marker::kFloat64), std::bit_cast<std::uint64_t>(value));
}

inline std::uint8_t* put_uint(std::uint8_t* p, std::uint64_t v) {
    if (v < 128) return put_byte(p, static_cast<std::uint8_t>(v));
    if (v < 0x100) return be::store<std::uint8_t>(put_byte(p, marker::kUInt8), static_cast<std::uint8_t>(v));
    if (v < 0x10000) return be::store<std::uint16_t>(put_byte(p, marker::kUInt16), static_cast<std::uint16_t>(v));
    if (v < 0x100000000) return be::store<std::uint32_t>(put_byte(p, marker::kUInt32), static_cast<std::uint32_t>(v));
    return be::store<std::uint64_t>(put_byte(p, marker::kUInt64), v);
}

// Non-negative values take the unsigned forms, never 0xD0..0xD3.
inline std::uint8_t* put_int(std::uint8_t* p, std::int64_t v) {
    if (v >= 0) return put_uint(p, static_cast<std::uint64_t>(v));
    if (v >= -32) return put_byte(p, static_cast<std::uint8_t>(v));
    if (v >= INT8_MIN) return be::store<std::int8_t>(put_byte(p, marker::kInt8), static_cast<std::int8_t>(v));
    if (v >= INT16_MIN) return be::store<std::uint16_t>(put_byte(p, marker::kInt16), static_cast<std::uint16_t>(v));
    if (v >= INT32_MIN) return be::store<std::uint32_t>(put_byte(p, marker::kInt32), static_cast<std::uint32_t>(v));
    return be::store<std::uint64_t>(put_byte(p, marker::kInt64), static_cast<std::uint64_t>(v));
}

inline std::size_t uint_size(std::uint64_t v) {
    return v < 128 ? 1 : v < 0x100 ? 2 : v < 0x10000 ? 3 : v < 0x100000000 ? 5 : 9;
}

inline std::size_t int_size(std::int64_t v) {
    if (v >= 0) return uint_size(static_cast<std::uint64_t>(v));
    return v >= -32 ? 1 : v >= INT8_MIN ? 2 : v >= INT16_MIN ? 3 : v >= INT32_MIN ? 5 : 9;
}

// A length header with a fix form (`fix_limit` > 0) and 8-, 16- and 32-bit forms. A zero
// `m8` means the kind has no 8-bit form (arrays and maps).
struct LengthForms {
    std::uint8_t fix_base;
    std::uint32_t fix_limit;
    std::uint8_t m8, m16, m32;
};

inline constexpr LengthForms kStrForms{marker::kFixStr, 32, marker::kStr8, marker::kStr16, marker::kStr32};
inline constexpr LengthForms kBinForms{0, 0, marker::kBin8, marker::kBin16, marker::kBin32};
inline constexpr LengthForms kArrayForms{marker::kFixArray, 16, 0, marker::kArray16, marker::kArray32};
inline constexpr LengthForms kMapForms{marker::kFixMap, 16, 0, marker::kMap16, marker::kMap32};
// The payload length of an extension; its fix forms (fixext) are apart, being by length.
inline constexpr LengthForms kExtForms{0, 0, marker::kExt8, marker::kExt16, marker::kExt32};

inline std::uint8_t* put_length(std::uint8_t* p, const LengthForms& forms, std::uint32_t n) {
    if (n < forms.fix_limit) return put_byte(p, static_cast<std::uint8_t>(forms.fix_base | n));
    if (forms.m8 != 0 && n < 0x100) return be::store<std::uint8_t>(put_byte(p, forms.m8), static_cast<std::uint8_t>(n));
    if (n < 0x10000) return be::store<std::uint16_t>(put_byte(p, forms.m16), static_cast<std::uint16_t>(n));
    return be::store<std::uint32_t>(put_byte(p, forms.m32), n);
}

inline std::size_t length_size(const LengthForms& forms, std::size_t n) {
    if (n < forms.fix_limit) return 1;
    if (forms.m8 != 0 && n < 0x100) return 2;
    return n < 0x10000 ? 3 : 5;
}

// Extension header: fixext for payloads of 1, 2, 4, 8 or 16 bytes, else ext8/16/32 (so an
// empty payload is C7 00 type).
inline std::uint8_t fixext_marker(std::size_t length) {
    switch (length) {
        case 1: return marker::kFixExt1;
        case 2: return marker::kFixExt2;
        case 4: return marker::kFixExt4;
        case 8: return marker::kFixExt8;
        case 16: return marker::kFixExt16;
        default: return 0;
    }
}

inline std::uint8_t* put_ext_header(std::uint8_t* p, std::uint8_t code, std::uint32_t length) {
    if (std::uint8_t fix = fixext_marker(length)) return put_byte(put_byte(p, fix), code);
    return put_byte(put_length(p, kExtForms, length), code);
}

inline std::size_t ext_header_size(std::size_t length) {
    if (fixext_marker(length) != 0) return 2;
    return length_size(kExtForms, length) + 1;
}

// A 256-bit identifier is always ext8 with length 32, never fixext: peers match on these
// three bytes.
inline constexpr std::size_t kU256Size = 3 + 32;
inline std::uint8_t* put_u256_header(std::uint8_t* p) {
    return put_byte(put_byte(put_byte(p, marker::kExt8), 32), ext_code::kU256);
}
inline std::uint8_t* put_u256(std::uint8_t* p, const std::uint8_t* bytes) {
    p = put_u256_header(p);
    std::memcpy(p, bytes, 32);
    return p + 32;
}

inline constexpr std::uint64_t kMaxWireLength = 0xFFFFFFFF;

// Reading side, for readers that look before they decode or step over values without
// the decode loop.

// What a value's first byte opens.
constexpr bool is_fixmap(std::uint8_t m) { return (m & 0xF0) == marker::kFixMap; }
constexpr bool is_map_marker(std::uint8_t m) { return is_fixmap(m) || m == marker::kMap16 || m == marker::kMap32; }
constexpr bool is_fixstr(std::uint8_t m) { return (m & 0xE0) == marker::kFixStr; }
constexpr bool is_fixext(std::uint8_t m) { return m >= marker::kFixExt1 && m <= marker::kFixExt16; }
constexpr bool is_ext_marker(std::uint8_t m) { return is_fixext(m) || (m >= marker::kExt8 && m <= marker::kExt32); }

// Header bytes (1, 2, 3 or 5) of a length header of `forms` that starts with `m`; 0 for a
// marker of another kind.
constexpr std::size_t length_header_size(const LengthForms& forms, std::uint8_t m) {
    if (forms.fix_limit != 0 && (m & ~(forms.fix_limit - 1)) == forms.fix_base) return 1;
    if (forms.m8 != 0 && m == forms.m8) return 2;
    return m == forms.m16 ? 3 : m == forms.m32 ? 5 : 0;
}

// A big-endian length or count field of 1, 2 or 4 bytes at `p`.
inline std::uint32_t load_field(const std::uint8_t* p, unsigned width) {
    return width == 1 ? *p : width == 2 ? be::load16(p) : be::load32(p);
}

// The length or count a header of `forms` holds, given its `size` from length_header_size
// and that many bytes at `header`.
inline std::uint32_t read_length(const LengthForms& forms, const std::uint8_t* header, std::size_t size) {
    if (size == 1) return header[0] & (forms.fix_limit - 1);
    return load_field(header + 1, static_cast<unsigned>(size - 1));
}

// Header bytes of a map (1, 3 or 5), and of an extension value up to and including its
// type byte (2, 3, 4 or 6); 0 for a marker of another kind.
constexpr std::size_t map_header_length(std::uint8_t m) { return length_header_size(kMapForms, m); }
constexpr std::size_t ext_header_length(std::uint8_t m) {
    if (is_fixext(m)) return 2;
    const std::size_t length_header = length_header_size(kExtForms, m);
    return length_header == 0 ? 0 : length_header + 1;
}

// Payload bytes of a fixext marker: 1, 2, 4, 8 or 16.
constexpr std::size_t fixext_length(std::uint8_t m) { return std::size_t{1} << (m - marker::kFixExt1); }

// Payload bytes of the extension value whose header (ext_header_length bytes) is at `header`.
inline std::size_t read_ext_length(const std::uint8_t* header, std::size_t size) {
    return is_fixext(header[0]) ? fixext_length(header[0]) : read_length(kExtForms, header, size - 1);
}

// What follows a marker of 0xC0..0xDF: `field` bytes of big-endian length or count, then
// `fixed` bytes every value of the marker has (a number, an ext's type byte, a fixext's type
// and payload), then the variable part the field measures.
struct MarkerShape {
    std::uint8_t field = 0;
    std::uint8_t fixed = 0;
    std::uint8_t per_item = 0;  // 0: the field is a byte length; 1 or 2: values per counted item
};

// Inlined so that a loop over markers compiles to one jump per marker with its shape's
// constants folded in, as a hand-written switch would.
[[gnu::always_inline]] constexpr MarkerShape marker_shape(std::uint8_t m) {
    switch (m) {
        case marker::kBin8: case marker::kStr8: return {1, 0, 0};
        case marker::kBin16: case marker::kStr16: return {2, 0, 0};
        case marker::kBin32: case marker::kStr32: return {4, 0, 0};
        case marker::kExt8: return {1, 1, 0};
        case marker::kExt16: return {2, 1, 0};
        case marker::kExt32: return {4, 1, 0};
        case marker::kUInt8: case marker::kInt8: return {0, 1, 0};
        case marker::kUInt16: case marker::kInt16: return {0, 2, 0};
        case marker::kFloat32: case marker::kUInt32: case marker::kInt32: return {0, 4, 0};
        case marker::kFloat64: case marker::kUInt64: case marker::kInt64: return {0, 8, 0};
        case marker::kFixExt1: case marker::kFixExt2: case marker::kFixExt4: case marker::kFixExt8:
        case marker::kFixExt16: return {0, static_cast<std::uint8_t>(1 + fixext_length(m)), 0};
        case marker::kArray16: return {2, 0, 1};
        case marker::kArray32: return {4, 0, 1};
        case marker::kMap16: return {2, 0, 2};
        case marker::kMap32: return {4, 0, 2};
        default: return {};  // nil, false, true (and the reserved marker, which has no value)
    }
}

}  // namespace qzfastobjects::serialization::wire
