/*
 * Builds typed values from Python lists for the module functions num_array, var_array, typed_map
 * and u256. Each handler converts its arguments, checks the dtype, kind or layout names, collects
 * the items through element_convert, and hands the buffers to the core writers. typed_value_from
 * then wraps a successful Result in a TypedValue or raises its WireError. Fixed-width element
 * types are chosen at run time by visit_fixed_dtype, which instantiates the generic lambda for the
 * matching C++ type. Every failure returns nullptr with a Python error set.
 */
#include "qzpyobjects/typed/typed_functions.hpp"

#include <string>
#include <string_view>

#include "qzfastobjects/typed/numarray.hpp"
#include "qzfastobjects/typed/typed_column.hpp"
#include "qzfastobjects/typed/typedmap.hpp"
#include "qzfastobjects/typed/vararray.hpp"
#include "qzpyobjects/glue/args.hpp"
#include "qzpyobjects/glue/convert.hpp"
#include "qzpyobjects/glue/errors.hpp"
#include "qzpyobjects/glue/members.hpp"
#include "qzpyobjects/typed/element_convert.hpp"
#include "qzpyobjects/typed/list_items.hpp"
#include "qzpyobjects/typed/typed_value.hpp"

namespace qzpyobjects::typed {
namespace {

using namespace glue;
namespace core = qzfastobjects::typed;
namespace ser = qzfastobjects::serialization;
using core::TypedColumn;
using ser::Result;
using ser::WireError;

// A failed writer Result raises the typed-reader exception; a good one is moved into a new
// TypedValue.
PyObject* typed_value_from(Result<Value, WireError> built) {
    if (!built) return glue::raise(built.error(), glue::WireReader::Typed);
    return TypedValueClass::wrap(std::move(*built));
}

// ---- num_array ------------------------------------------------------------------------

template <FixedElement T>
Result<Value, WireError> write_num_array(const ElementBuffer<T>& elements) {
    // bool elements are already 0/1 bytes in ElementBuffer, so they go through the byte-level
    // writer tagged Bool.
    if constexpr (std::is_same_v<T, bool>)
        return core::num_array_from_le_bytes(DType::Bool, elements);
    else
        return core::num_array<T>(std::span<const T>(elements));
}

constexpr auto num_array_sig = glue::function("num_array", {"data", "dtype"},
    "num_array(data, dtype)\n--\n\n"
    "Собирает числовой массив (расширение 31) из списка data с типом элементов dtype: "
    "u8, i8, u16, i16, u32, i32, u64, i64, f32, f64, bool или u256. Возвращает TypedValue.");

PyObject* num_array(PyObject*, const Args<num_array_sig>& args) {
    ListArg data;
    std::string_view dtype_name;
    if (!args.convert(data, dtype_name)) return nullptr;
    std::optional<DType> dtype = dtype_from_name(dtype_name, false);
    // str and bin are refused here because with_var is false; for example, dtype "str" raises
    // "num_array: unknown dtype 'str' ...".
    if (!dtype)
        return raise_value_error("num_array: unknown dtype '" + std::string(dtype_name) +
                                 "' (expected u8..i64/f32/f64/bool/u256)");
    // The explicit PyObject* return type lets both return statements agree: nullptr from a failed
    // collection and the result of typed_value_from.
    return visit_fixed_dtype(*dtype, [&]<class T>(std::type_identity<T>) -> PyObject* {
        ElementBuffer<T> elements;
        if (!collect_elements<T>(data.list, elements)) return nullptr;
        return typed_value_from(write_num_array<T>(elements));
    });
}

// ---- var_array ------------------------------------------------------------------------

constexpr auto var_array_sig = glue::function("var_array", {"items", "kind", {"layout", "\"seq\""}},
    "var_array(items, kind, layout=\"seq\")\n--\n\n"
    "Собирает массив строк (kind=\"str\") или байтовых строк (kind=\"bin\") из списка items. "
    "Раскладка \"seq\" (расширение 32) компактнее, \"dir\" (расширение 33) с оглавлением смещений "
    "позволяет читать элементы по номеру. Возвращает TypedValue.");

PyObject* var_array(PyObject*, const Args<var_array_sig>& args) {
    ListArg items;
    std::string_view kind_name;
    std::string_view layout = "seq";
    if (!args.convert(items, kind_name, layout)) return nullptr;
    // The kind is checked before any item is converted, unlike the layout below.
    VarKind kind;
    if (kind_name == "str")
        kind = VarKind::Str;
    else if (kind_name == "bin")
        kind = VarKind::Bin;
    else
        return raise_value_error("var_array: unknown kind '" + std::string(kind_name) + "' (expected str|bin)");
    // converted must outlive the writer call, because the slices point into its held objects and
    // owned copies.
    VarItems converted;
    if (!collect_var_items(items.list, kind, converted)) return nullptr;
    // Checked only now: an item's error is reported before a bad layout.
    const std::span<const ByteSpan> slices(converted.items);
    // Only the exact strings "seq" and "dir" are accepted, and "seq" is used when layout is
    // omitted.
    if (layout == "seq") return typed_value_from(core::var_array_seq_bytes(kind, slices));
    if (layout == "dir") return typed_value_from(core::var_array_dir_bytes(kind, slices));
    return raise_value_error("var_array: unknown layout '" + std::string(layout) + "' (expected seq|dir)");
}

// ---- typed_map ------------------------------------------------------------------------

template <FixedElement T>
Result<TypedColumn, WireError> write_column(const ElementBuffer<T>& elements) {
    // As in write_num_array, bool columns are written from their 0/1 bytes.
    if constexpr (std::is_same_v<T, bool>)
        return core::typed_column_from_le_bytes(DType::Bool, elements);
    else
        return core::typed_column_from_slice<T>(std::span<const T>(elements));
}

bool finish_column(Result<TypedColumn, WireError> built, TypedColumn& out) {
    if (!built) {
        glue::raise(built.error(), glue::WireReader::Typed);
        return false;
    }
    out = std::move(*built);
    return true;
}

// One column from a list. False with the error set.
bool build_region(PyObject* list, std::string_view dtype_name, TypedColumn& out) {
    // with_var true admits str and bin, which take the variable-length path below.
    std::optional<DType> dtype = dtype_from_name(dtype_name, true);
    if (!dtype) {
        raise_value_error("typed_map: unknown dtype '" + std::string(dtype_name) +
                          "' (expected u8..i64/f32/f64/bool/u256/str/bin)");
        return false;
    }
    if (*dtype == DType::Str || *dtype == DType::Bin) {
        const VarKind kind = *dtype == DType::Str ? VarKind::Str : VarKind::Bin;
        VarItems converted;
        // finish_column runs only after every item has converted; the && skips it at the first
        // failure.
        return collect_var_items(list, kind, converted) &&
               finish_column(core::typed_var_column_from_slice(kind, std::span<const ByteSpan>(converted.items)), out);
    }
    return visit_fixed_dtype(*dtype, [&]<class T>(std::type_identity<T>) {
        ElementBuffer<T> elements;
        return collect_elements<T>(list, elements) && finish_column(write_column<T>(elements), out);
    });
}

constexpr auto typed_map_sig =
    glue::function("typed_map", {"keys", "key_dtype", "vals", "val_dtype", {"sorted", "True"}},
    "typed_map(keys, key_dtype, vals, val_dtype, sorted=True)\n--\n\n"
    "Собирает типизированную карту (расширение 34) из двух списков одинаковой длины: ключей типа "
    "key_dtype и значений типа val_dtype (числовые типы, а также str и bin). Флаг sorted "
    "записывается как есть; ключи не сортируются и не проверяются. Возвращает TypedValue.");

PyObject* typed_map(PyObject*, const Args<typed_map_sig>& args) {
    ListArg keys, vals;
    std::string_view key_dtype, val_dtype;
    bool sorted = true;
    if (!args.convert(keys, key_dtype, vals, val_dtype, sorted)) return nullptr;
    // Lengths are compared before any item is converted, so 3 keys and 2 vals raise "(3 vs 2)"
    // without touching the items.
    const Py_ssize_t key_count = PyList_Size(keys.list), val_count = PyList_Size(vals.list);
    if (key_count != val_count)
        return raise_value_error("typed_map: keys/vals length mismatch (" + std::to_string(key_count) + " vs " +
                                 std::to_string(val_count) + ")");
    TypedColumn key_column, val_column;
    // Keys are built first, so a bad key dtype or key item is reported even when the values are
    // also bad.
    if (!build_region(keys.list, key_dtype, key_column) || !build_region(vals.list, val_dtype, val_column))
        return nullptr;
    // The keys go as given: neither sorted nor checked, whatever the flag says.
    return typed_value_from(core::build_typed_map(key_column, val_column, sorted));
}

// ---- u256 -----------------------------------------------------------------------------

constexpr auto u256_sig = glue::function("u256", {"value"},
    "u256(value)\n--\n\n"
    "256-битный идентификатор из ровно 32 байт (bytes, bytearray или список чисел 0..255). "
    "Возвращает TypedValue.");

// `value` is taken as any object and converted here, so its errors carry no argument note.
PyObject* u256(PyObject*, const Args<u256_sig>& args) {
    // u256_from_py fills value.bytes in place and leaves its own ValueError set on failure.
    ser::U256 value;
    if (!u256_from_py(args[0], value.bytes)) return nullptr;
    return TypedValueClass::wrap(Value(value));
}

}  // namespace

// The exported method entries, each pairing a signature with its handler.
PyMethodDef num_array_function = glue::method_def<num_array_sig, num_array>();
PyMethodDef var_array_function = glue::method_def<var_array_sig, var_array>();
PyMethodDef typed_map_function = glue::method_def<typed_map_sig, typed_map>();
PyMethodDef u256_function = glue::method_def<u256_sig, u256>();

}  // namespace qzpyobjects::typed
