/*
 * Maps dtype names to tags and converts one Python object into a 32-byte u256 value. It also
 * gathers str or bin list items as byte slices whose storage a VarItems keeps alive.
 */
#include "qzpyobjects/typed/element_convert.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

namespace qzpyobjects::typed {
namespace {

// Lookup is an exact, case-sensitive match over these fourteen names.
constexpr std::array<std::pair<std::string_view, DType>, 14> kNames{{
    {"u8", DType::U8}, {"i8", DType::I8}, {"u16", DType::U16}, {"i16", DType::I16},
    {"u32", DType::U32}, {"i32", DType::I32}, {"u64", DType::U64}, {"i64", DType::I64},
    {"f32", DType::F32}, {"f64", DType::F64}, {"bool", DType::Bool}, {"u256", DType::U256},
    {"str", DType::Str}, {"bin", DType::Bin},
}};

bool raise_u256_length(std::size_t length) {
    PyErr_SetString(PyExc_ValueError, ("u256 must be exactly 32 bytes, got " + std::to_string(length)).c_str());
    return false;
}

}  // namespace

// With with_var false, str and bin still match a name but are then rejected by is_fixed_tag, so
// "str" yields nullopt.
std::optional<DType> dtype_from_name(std::string_view name, bool with_var) {
    for (const auto& [text, tag] : kNames)
        if (text == name && (with_var || qzfastobjects::typed::is_fixed_tag(static_cast<std::uint8_t>(tag))))
            return tag;
    return std::nullopt;
}

bool u256_from_py(PyObject* object, U256Bytes& out) {
    // bytes hold their contents in place: the common case needs no copy.
    if (PyBytes_Check(object)) {
        const auto size = static_cast<std::size_t>(PyBytes_Size(object));
        // A 31-byte value fails here with "got 31" before anything is copied.
        if (size != out.size()) return raise_u256_length(size);
        std::copy_n(reinterpret_cast<const std::uint8_t*>(PyBytes_AsString(object)), out.size(), out.begin());
        return true;
    }
    Bytes bytes;
    if (!glue::convert(object, bytes)) {
        // An internal fault, an interrupt or an exit request is not a bad argument.
        if (!PyErr_ExceptionMatches(PyExc_Exception)) {
            glue::resume_panic_if_any();
            return false;
        }
        PyErr_SetString(PyExc_ValueError, "u256 expects bytes/bytearray/list[int] of length 32");
        return false;
    }
    if (bytes.size() != out.size()) return raise_u256_length(bytes.size());
    std::copy(bytes.begin(), bytes.end(), out.begin());
    return true;
}

bool collect_var_items(PyObject* list, VarKind kind, VarItems& out) {
    const auto expected = static_cast<std::size_t>(PyList_Size(list));
    // Both vectors are reserved for the starting length. owned is a deque so that appending never
    // moves an earlier Bytes that items already points into.
    out.held.reserve(expected);
    out.items.reserve(expected);
    return for_each_list_item(list, [&](PyObject* item) {
        if (kind == VarKind::Str) {
            // The view of the str's UTF-8 does not own it; the Ref in held keeps the object alive
            // after the list walk stops holding it.
            std::string_view text;
            if (!glue::convert(item, text)) return false;
            out.held.push_back(glue::Ref::borrow(item));  // the UTF-8 lives in the object
            out.items.push_back(qzfastobjects::common::as_bytes(text));
            return true;
        }
        if (PyBytes_Check(item)) {
            out.held.push_back(glue::Ref::borrow(item));
            out.items.emplace_back(reinterpret_cast<const std::uint8_t*>(PyBytes_AsString(item)),
                                   static_cast<std::size_t>(PyBytes_Size(item)));
            return true;
        }
        // Any other item is converted into a new copy in owned, and its slice points at that copy.
        Bytes& copy = out.owned.emplace_back();
        if (!glue::convert(item, copy)) return false;
        out.items.emplace_back(copy);
        return true;
    });
}

}  // namespace qzpyobjects::typed
