// num_array, var_array, typed_map, u256: Python lists -> finished typed wire values.

#include <string>
#include <string_view>

#include "qzfastobjects/typed/numarray.hpp"
#include "qzfastobjects/typed/typed_column.hpp"
#include "qzfastobjects/typed/typedmap.hpp"
#include "qzfastobjects/typed/vararray.hpp"
#include "qzpyobjects/glue/errors.hpp"
#include "qzpyobjects/glue/args.hpp"
#include "qzpyobjects/glue/convert.hpp"
#include "qzpyobjects/glue/entry.hpp"
#include "qzpyobjects/glue/module_add.hpp"
#include "qzpyobjects/module/registry.hpp"
#include "qzpyobjects/typed/element_convert.hpp"
#include "qzpyobjects/typed/list_items.hpp"
#include "qzpyobjects/typed/typed_errors.hpp"
#include "qzpyobjects/typed/typed_value.hpp"

namespace qzpyobjects::typed {
namespace {

using namespace glue;
namespace core = qzfastobjects::typed;
namespace ser = qzfastobjects::serialization;
using core::TypedColumn;
using ser::Result;
using ser::WireError;

PyObject* typed_value_from(Result<Value, WireError> built) {
    if (!built) return typed_wire_error_to_value_error(built.error());
    return TypedValueClass::wrap(std::move(*built));
}

// ---- num_array ------------------------------------------------------------------------

template <FixedElement T>
Result<Value, WireError> write_num_array(const ElementBuffer<T>& elements) {
    if constexpr (std::is_same_v<T, bool>)
        return core::num_array_from_le_bytes(DType::Bool, elements);
    else
        return core::num_array<T>(std::span<const T>(elements));
}

QZ_SIGNATURE(num_array_signature, "num_array()", {"data"}, {"dtype"});

PyObject* num_array(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    Bound<2> bound;
    if (!bind(num_array_signature, args, nargs, kwnames, bound)) return nullptr;
    ListArg data;
    std::string_view dtype_name;
    if (!arg(bound[0], "data", data) || !arg(bound[1], "dtype", dtype_name)) return nullptr;
    std::optional<DType> dtype = dtype_from_name(dtype_name, false);
    if (!dtype)
        return raise_value_error("num_array: unknown dtype '" + std::string(dtype_name) +
                                 "' (expected u8..i64/f32/f64/bool/u256)");
    return visit_fixed_dtype(*dtype, [&]<class T>(std::type_identity<T>) -> PyObject* {
        ElementBuffer<T> elements;
        if (!collect_elements<T>(data.list, elements)) return nullptr;
        return typed_value_from(write_num_array<T>(elements));
    });
}

// ---- var_array ------------------------------------------------------------------------

QZ_SIGNATURE(var_array_signature, "var_array()", {"items"}, {"kind"}, {"layout", true});

PyObject* var_array(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    Bound<3> bound;
    if (!bind(var_array_signature, args, nargs, kwnames, bound)) return nullptr;
    ListArg items;
    std::string_view kind_name;
    std::string_view layout = "seq";
    if (!arg(bound[0], "items", items) || !arg(bound[1], "kind", kind_name) ||
        !optional_arg(bound[2], "layout", layout))
        return nullptr;
    VarKind kind;
    if (kind_name == "str")
        kind = VarKind::Str;
    else if (kind_name == "bin")
        kind = VarKind::Bin;
    else
        return raise_value_error("var_array: unknown kind '" + std::string(kind_name) + "' (expected str|bin)");
    VarItems converted;
    if (!collect_var_items(items.list, kind, converted)) return nullptr;
    // Checked only now: an item's error is reported before a bad layout.
    const std::span<const ByteSpan> slices(converted.items);
    if (layout == "seq") return typed_value_from(core::var_array_seq_bytes(kind, slices));
    if (layout == "dir") return typed_value_from(core::var_array_dir_bytes(kind, slices));
    return raise_value_error("var_array: unknown layout '" + std::string(layout) + "' (expected seq|dir)");
}

// ---- typed_map ------------------------------------------------------------------------

template <FixedElement T>
Result<TypedColumn, WireError> write_column(const ElementBuffer<T>& elements) {
    if constexpr (std::is_same_v<T, bool>)
        return core::typed_column_from_le_bytes(DType::Bool, elements);
    else
        return core::typed_column_from_slice<T>(std::span<const T>(elements));
}

bool finish_column(Result<TypedColumn, WireError> built, TypedColumn& out) {
    if (!built) {
        typed_wire_error_to_value_error(built.error());
        return false;
    }
    out = std::move(*built);
    return true;
}

// One column from a list. False with the error set.
bool build_region(PyObject* list, std::string_view dtype_name, TypedColumn& out) {
    std::optional<DType> dtype = dtype_from_name(dtype_name, true);
    if (!dtype) {
        raise_value_error("typed_map: unknown dtype '" + std::string(dtype_name) +
                          "' (expected u8..i64/f32/f64/bool/u256/str/bin)");
        return false;
    }
    if (*dtype == DType::Str || *dtype == DType::Bin) {
        const VarKind kind = *dtype == DType::Str ? VarKind::Str : VarKind::Bin;
        VarItems converted;
        return collect_var_items(list, kind, converted) &&
               finish_column(core::typed_var_column_from_slice(kind, std::span<const ByteSpan>(converted.items)), out);
    }
    return visit_fixed_dtype(*dtype, [&]<class T>(std::type_identity<T>) {
        ElementBuffer<T> elements;
        return collect_elements<T>(list, elements) && finish_column(write_column<T>(elements), out);
    });
}

QZ_SIGNATURE(typed_map_signature, "typed_map()", {"keys"}, {"key_dtype"}, {"vals"}, {"val_dtype"}, {"sorted", true});

PyObject* typed_map(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    Bound<5> bound;
    if (!bind(typed_map_signature, args, nargs, kwnames, bound)) return nullptr;
    ListArg keys, vals;
    std::string_view key_dtype, val_dtype;
    bool sorted = true;
    if (!arg(bound[0], "keys", keys) || !arg(bound[1], "key_dtype", key_dtype) || !arg(bound[2], "vals", vals) ||
        !arg(bound[3], "val_dtype", val_dtype) || !optional_arg(bound[4], "sorted", sorted))
        return nullptr;
    const Py_ssize_t key_count = PyList_Size(keys.list), val_count = PyList_Size(vals.list);
    if (key_count != val_count)
        return raise_value_error("typed_map: keys/vals length mismatch (" + std::to_string(key_count) + " vs " +
                                 std::to_string(val_count) + ")");
    TypedColumn key_column, val_column;
    if (!build_region(keys.list, key_dtype, key_column) || !build_region(vals.list, val_dtype, val_column))
        return nullptr;
    // The keys go as given: neither sorted nor checked, whatever the flag says.
    return typed_value_from(core::build_typed_map(key_column, val_column, sorted));
}

// ---- u256 -----------------------------------------------------------------------------

QZ_SIGNATURE(u256_signature, "u256()", {"value"});

PyObject* u256(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    Bound<1> bound;
    if (!bind(u256_signature, args, nargs, kwnames, bound)) return nullptr;
    ser::U256 value;
    if (!u256_from_py(bound[0], value.bytes)) return nullptr;
    return TypedValueClass::wrap(Value(value));
}

PyMethodDef num_array_record = {
    "num_array", as_cfunction(&fastcall_entry<num_array>), METH_FASTCALL | METH_KEYWORDS,
    "num_array(data, dtype)\n--\n\n"
    "Собирает числовой массив (расширение 31) из списка data с типом элементов dtype: "
    "u8, i8, u16, i16, u32, i32, u64, i64, f32, f64, bool или u256. Возвращает TypedValue."};

PyMethodDef var_array_record = {
    "var_array", as_cfunction(&fastcall_entry<var_array>), METH_FASTCALL | METH_KEYWORDS,
    "var_array(items, kind, layout=\"seq\")\n--\n\n"
    "Собирает массив строк (kind=\"str\") или байтовых строк (kind=\"bin\") из списка items. "
    "Раскладка \"seq\" (расширение 32) компактнее, \"dir\" (расширение 33) с оглавлением смещений "
    "позволяет читать элементы по номеру. Возвращает TypedValue."};

PyMethodDef typed_map_record = {
    "typed_map", as_cfunction(&fastcall_entry<typed_map>), METH_FASTCALL | METH_KEYWORDS,
    "typed_map(keys, key_dtype, vals, val_dtype, sorted=True)\n--\n\n"
    "Собирает типизированную карту (расширение 34) из двух списков одинаковой длины: ключей типа "
    "key_dtype и значений типа val_dtype (числовые типы, а также str и bin). Флаг sorted "
    "записывается как есть; ключи не сортируются и не проверяются. Возвращает TypedValue."};

PyMethodDef u256_record = {
    "u256", as_cfunction(&fastcall_entry<u256>), METH_FASTCALL | METH_KEYWORDS,
    "u256(value)\n--\n\n"
    "256-битный идентификатор из ровно 32 байт (bytes, bytearray или список чисел 0..255). "
    "Возвращает TypedValue."};

}  // namespace
}  // namespace qzpyobjects::typed

namespace qzpyobjects {

bool register_typed_functions(PyObject* module) {
    using namespace qzpyobjects::typed;
    return glue::add_class<TypedValueClass>(module) && glue::module_add_function(module, &num_array_record) &&
           glue::module_add_function(module, &var_array_record) &&
           glue::module_add_function(module, &typed_map_record) && glue::module_add_function(module, &u256_record);
}

}  // namespace qzpyobjects
