/*
 * Decodes the payload of a typed extension into new Python objects. typed_ext_to_py dispatches on
 * the extension code to a reader for number arrays, variable arrays or typed maps. Each reader
 * checks the header through the core library, then walks the elements with the matching cursor or
 * fixed stride and fills a list or dict. Fixed-width elements go through element_to_py, picked per
 * tag by visit_fixed_dtype, and text items go through a UTF-8 check. On any failure the partly
 * built container is released by its Ref and nullptr returns with the error set.
 */
#include "qzpyobjects/typed/typed_ext_to_py.hpp"

#include <type_traits>

#include "qzfastobjects/serialization/ext_code.hpp"
#include "qzfastobjects/typed/le_elements.hpp"
#include "qzfastobjects/typed/numarray.hpp"
#include "qzfastobjects/typed/typedmap.hpp"
#include "qzfastobjects/typed/vararray.hpp"
#include "qzpyobjects/glue/convert.hpp"
#include "qzpyobjects/glue/errors.hpp"
#include "qzpyobjects/glue/ref.hpp"
#include "qzpyobjects/typed/element_convert.hpp"

namespace qzpyobjects::typed {
namespace {

using glue::Ref;
using qzfastobjects::serialization::WireError;
namespace core = qzfastobjects::typed;
namespace ext_code = qzfastobjects::serialization::ext_code;

// One fixed-width element from its wire bytes (at least its width of them).
template <FixedElement T>
PyObject* element_to_py(const std::uint8_t* bytes) {
    // Signed types up to 64 bits fit long long and unsigned ones fit unsigned long long, so no
    // integer element loses its value.
    const T element = core::read_le_element<T>(bytes);
    if constexpr (std::is_same_v<T, bool>)
        return PyBool_FromLong(element);
    else if constexpr (std::is_same_v<T, U256Bytes>)
        return glue::new_bytes(element);
    else if constexpr (std::is_floating_point_v<T>)
        return PyFloat_FromDouble(element);  // a single-precision element widens exactly
    else if constexpr (std::is_signed_v<T>)
        return PyLong_FromLongLong(element);
    else
        return PyLong_FromUnsignedLongLong(element);
}

// Text items must be UTF-8; anything the decoder refuses is damage of the payload.
PyObject* text_item_to_py(ByteSpan item, std::string_view reason) {
    PyObject* text = PyUnicode_DecodeUTF8(reinterpret_cast<const char*>(item.data()),
                                          static_cast<Py_ssize_t>(item.size()), nullptr);
    // Only a decode error is reported as damage with the caller's reason; any other error, such as
    // lack of memory, passes through unchanged.
    if (text || !PyErr_ExceptionMatches(PyExc_UnicodeDecodeError)) return text;
    PyErr_Clear();
    return glue::raise_typed_item_error(reason);
}

PyObject* numarray_to_py(ByteSpan payload) {
    auto view = core::numarray_header(payload);
    if (!view) return glue::raise(view.error(), glue::WireReader::Typed);
    const std::size_t count = view->size();
    // Every slot is filled before the list goes to the caller. If an element fails, the Ref drops
    // the list with its remaining slots still empty.
    Ref list = Ref::steal(PyList_New(static_cast<Py_ssize_t>(count)));
    if (!list) return nullptr;
    const bool filled = visit_fixed_dtype(view->tag, [&]<class T>(std::type_identity<T>) {
        const std::uint8_t* at = view->elements.data();
        // Elements are read at a fixed stride of view->width bytes, so element i starts i * width
        // bytes into the element region.
        for (std::size_t i = 0; i < count; ++i, at += view->width) {
            PyObject* item = element_to_py<T>(at);
            if (!item) return false;
            PyList_SetItem(list.get(), static_cast<Py_ssize_t>(i), item);  // steals item
        }
        return true;
    });
    return filled ? list.release() : nullptr;
}

PyObject* vararray_to_py(std::uint8_t code, ByteSpan payload) {
    auto view =
        code == ext_code::kVarArraySeq ? core::vararray_seq_header(payload) : core::vararray_dir_header(payload);
    if (!view) return glue::raise(view.error(), glue::WireReader::Typed);
    const bool text = view->kind == VarKind::Str;
    const std::string_view reason = text ? "var_array str" : "var_array bin";
    // The count is bounded by the payload length, so the list is too.
    Ref list = Ref::steal(PyList_New(static_cast<Py_ssize_t>(view->count)));
    if (!list) return nullptr;
    core::VarArrayCursor cursor(*view);
    for (std::uint64_t i = 0; i < view->count; ++i) {
        std::optional<ByteSpan> item = cursor.next();
        // A cursor that runs out before count items means the payload is damaged; the error
        // carries the str or bin reason.
        if (!item) return glue::raise_typed_item_error(reason);
        PyObject* object = text ? text_item_to_py(*item, reason) : glue::new_bytes(*item);
        if (!object) return nullptr;
        PyList_SetItem(list.get(), static_cast<Py_ssize_t>(i), object);  // steals object
    }
    return list.release();
}

PyObject* region_item_to_py(DType tag, ByteSpan item) {
    if (tag == DType::Str) return text_item_to_py(item, "typedmap str not utf8");
    if (tag == DType::Bin) return glue::new_bytes(item);
    return visit_fixed_dtype(tag, [&]<class T>(std::type_identity<T>) { return element_to_py<T>(item.data()); });
}

PyObject* typedmap_to_py(ByteSpan payload) {
    auto view = core::typedmap_header(payload);
    if (!view) return glue::raise(view.error(), glue::WireReader::Typed);
    Ref dict = Ref::steal(PyDict_New());
    if (!dict) return nullptr;
    // Keys and values are read in lockstep, so the i-th key pairs with the i-th value. A repeated
    // key keeps the value of its last occurrence, because PyDict_SetItem replaces.
    core::TypedRegionCursor keys(view->keys), values(view->values);
    for (std::uint64_t i = 0; i < view->count; ++i) {
        std::optional<ByteSpan> key_bytes = keys.next(), value_bytes = values.next();
        // A validated region always yields its items; this only guards the invariant.
        if (!key_bytes || !value_bytes) return glue::raise(WireError::truncated(), glue::WireReader::Typed);
        Ref key = Ref::steal(region_item_to_py(view->key_tag, *key_bytes));
        if (!key) return nullptr;
        Ref value = Ref::steal(region_item_to_py(view->value_tag, *value_bytes));
        if (!value || PyDict_SetItem(dict.get(), key.get(), value.get()) < 0) return nullptr;
    }
    return dict.release();
}

}  // namespace

std::optional<PyObject*> typed_ext_to_py(std::uint8_t code, ByteSpan payload) {
    switch (code) {
        case ext_code::kNumArray: return numarray_to_py(payload);
        case ext_code::kVarArraySeq:
        case ext_code::kVarArrayDir: return vararray_to_py(code, payload);
        case ext_code::kTypedMap: return typedmap_to_py(payload);
        default: return std::nullopt;
    }
}

}  // namespace qzpyobjects::typed
