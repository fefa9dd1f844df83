#pragma once
// Element type tags of numarray elements and typedmap columns. Fixed-width elements are
// stored little-endian; str and bin exist only as typedmap columns.

#include <array>
#include <cstddef>
#include <cstdint>

namespace qzfastobjects::typed {

enum class DType : std::uint8_t {
    U8 = 0, I8 = 1, U16 = 2, I16 = 3, U32 = 4, I32 = 5, U64 = 6, I64 = 7,
    F32 = 8, F64 = 9, Bool = 10, U256 = 11, Str = 12, Bin = 13,
};

inline constexpr std::uint8_t kLastFixedTag = 11;
inline constexpr std::uint8_t kLastTag = 13;

// A u256 element: 32 raw bytes, an identifier rather than a number.
using U256Bytes = std::array<std::uint8_t, 32>;

constexpr bool is_fixed_tag(std::uint8_t tag) { return tag <= kLastFixedTag; }
constexpr bool is_var_tag(std::uint8_t tag) { return tag == 12 || tag == 13; }

// Width in bytes of a fixed-width tag; 0 for str, bin and unknown tags.
constexpr std::size_t dtype_width(std::uint8_t tag) {
    constexpr std::array<std::uint8_t, 12> widths{1, 1, 2, 2, 4, 4, 8, 8, 4, 8, 1, 32};
    return tag <= kLastFixedTag ? widths[tag] : 0;
}

// The tag of each C++ element type the writers accept.
template <class T> struct DTypeOf;
template <> struct DTypeOf<std::uint8_t> { static constexpr DType value = DType::U8; };
template <> struct DTypeOf<std::int8_t> { static constexpr DType value = DType::I8; };
template <> struct DTypeOf<std::uint16_t> { static constexpr DType value = DType::U16; };
template <> struct DTypeOf<std::int16_t> { static constexpr DType value = DType::I16; };
template <> struct DTypeOf<std::uint32_t> { static constexpr DType value = DType::U32; };
template <> struct DTypeOf<std::int32_t> { static constexpr DType value = DType::I32; };
template <> struct DTypeOf<std::uint64_t> { static constexpr DType value = DType::U64; };
template <> struct DTypeOf<std::int64_t> { static constexpr DType value = DType::I64; };
template <> struct DTypeOf<float> { static constexpr DType value = DType::F32; };
template <> struct DTypeOf<double> { static constexpr DType value = DType::F64; };
template <> struct DTypeOf<bool> { static constexpr DType value = DType::Bool; };
template <> struct DTypeOf<U256Bytes> { static constexpr DType value = DType::U256; };

template <class T>
concept FixedElement = requires { DTypeOf<T>::value; };

}  // namespace qzfastobjects::typed
