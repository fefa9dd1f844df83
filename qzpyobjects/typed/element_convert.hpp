#pragma once
// Python items -> typed elements: the dtype names the functions accept and the
// conversion of one item of each element type.

#include <cstdint>
#include <deque>
#include <optional>
#include <string_view>
#include <type_traits>
#include <vector>

#include "qzfastobjects/common/bytes.hpp"
#include "qzfastobjects/typed/dtype.hpp"
#include "qzfastobjects/typed/vararray.hpp"
#include "qzpyobjects/glue/convert.hpp"
#include "qzpyobjects/glue/panic.hpp"
#include "qzpyobjects/glue/ref.hpp"
#include "qzpyobjects/typed/list_items.hpp"

namespace qzpyobjects::typed {

using qzfastobjects::common::ByteSpan;
using qzfastobjects::common::Bytes;
using qzfastobjects::typed::DType;
using qzfastobjects::typed::FixedElement;
using qzfastobjects::typed::U256Bytes;
using qzfastobjects::typed::VarKind;

// u8 .. u256 (the twelve fixed-width names); with `with_var` also str and bin.
std::optional<DType> dtype_from_name(std::string_view name, bool with_var);

// bytes, bytearray or a sequence of 32 ints 0..255. Any failure of the byte conversion
// becomes ValueError "u256 expects bytes/bytearray/list[int] of length 32"; another
// length is ValueError "u256 must be exactly 32 bytes, got N".
bool u256_from_py(PyObject* object, U256Bytes& out);

// One item as an element of T (bool as true or false).
template <FixedElement T>
bool convert_element(PyObject* item, T& out) {
    if constexpr (std::is_same_v<T, U256Bytes>) {
        return u256_from_py(item, out);
    } else if constexpr (std::is_same_v<T, float>) {
        double wide = 0;
        if (!glue::convert(item, wide)) return false;
        out = static_cast<float>(wide);  // IEEE: rounds to nearest, out of range becomes inf
        return true;
    } else {
        return glue::convert(item, out);
    }
}

// Where converted elements wait for the writer: bools go as their 0/1 wire bytes.
template <FixedElement T>
using ElementBuffer = std::conditional_t<std::is_same_v<T, bool>, Bytes, std::vector<T>>;

template <FixedElement T>
bool collect_elements(PyObject* list, ElementBuffer<T>& out) {
    out.reserve(static_cast<std::size_t>(PyList_Size(list)));
    return for_each_list_item(list, [&](PyObject* item) {
        T element{};
        if (!convert_element(item, element)) return false;
        if constexpr (std::is_same_v<T, bool>)
            out.push_back(element ? 1 : 0);
        else
            out.push_back(element);
        return true;
    });
}

// str or bin items as byte slices. Text and bytes objects are read in place and held;
// anything else is copied into `owned`, whose elements never move.
struct VarItems {
    std::vector<glue::Ref> held;
    std::deque<Bytes> owned;
    std::vector<ByteSpan> items;
};

bool collect_var_items(PyObject* list, VarKind kind, VarItems& out);

// Calls `visit(std::type_identity<T>{})` with the element type of a fixed-width tag.
template <class Visit>
decltype(auto) visit_fixed_dtype(DType tag, Visit&& visit) {
    switch (tag) {
        case DType::U8: return visit(std::type_identity<std::uint8_t>{});
        case DType::I8: return visit(std::type_identity<std::int8_t>{});
        case DType::U16: return visit(std::type_identity<std::uint16_t>{});
        case DType::I16: return visit(std::type_identity<std::int16_t>{});
        case DType::U32: return visit(std::type_identity<std::uint32_t>{});
        case DType::I32: return visit(std::type_identity<std::int32_t>{});
        case DType::U64: return visit(std::type_identity<std::uint64_t>{});
        case DType::I64: return visit(std::type_identity<std::int64_t>{});
        case DType::F32: return visit(std::type_identity<float>{});
        case DType::F64: return visit(std::type_identity<double>{});
        case DType::Bool: return visit(std::type_identity<bool>{});
        case DType::U256: return visit(std::type_identity<U256Bytes>{});
        case DType::Str:
        case DType::Bin: break;
    }
    glue::panic("visit_fixed_dtype: not a fixed-width dtype");
}

}  // namespace qzpyobjects::typed
