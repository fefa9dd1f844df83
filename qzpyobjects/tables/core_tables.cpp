/*
 * Builds, on every call of the Python function _core_tables, a new dict that exposes the core's
 * fixed tables (domains, protocol codes, inType data, MIME and extension maps, zvis object types)
 * as Python strings, ints, tuples and dicts. Each row of kEntries pairs a key with one builder,
 * and core_tables runs the builders in table order and stores each result under its key. The
 * builders share small helpers that turn C++ values into new references, plus a generic dict_of
 * that fills a dict from any row range. Any failure ends the whole build and returns nullptr with
 * the Python error left set.
 */
#include "qzpyobjects/tables/core_tables.hpp"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <utility>
#include <span>
#include <string_view>

#include "qzfastobjects/body/data_types.hpp"
#include "qzfastobjects/compress/algorithm_names.hpp"
#include "qzfastobjects/domain/domain_tables.hpp"
#include "qzfastobjects/frame/code_tables.hpp"
#include "qzfastobjects/intype/default_compression.hpp"
#include "qzfastobjects/intype/extension_table.hpp"
#include "qzfastobjects/intype/intype_names.hpp"
#include "qzfastobjects/intype/mime_types.hpp"
#include "qzfastobjects/zvis/id_limits.hpp"
#include "qzfastobjects/zvis/object_types.hpp"
#include "qzpyobjects/glue/args.hpp"
#include "qzpyobjects/glue/convert.hpp"
#include "qzpyobjects/glue/members.hpp"
#include "qzpyobjects/glue/ref.hpp"

namespace qzpyobjects::tables {
namespace {

using glue::Ref;
namespace domain = qzfastobjects::domain;
namespace frame = qzfastobjects::frame;
namespace intype = qzfastobjects::intype;
namespace zvis = qzfastobjects::zvis;

// Every builder returns a new reference, or an empty Ref with the error set; whatever was
// built before a failure is released with its Ref.

Ref str(std::string_view text) { return Ref::steal(glue::new_str(text)); }
// Two overloads let unsigned codes and signed counts both convert without loss; the argument's
// type picks the overload.
Ref integer(std::uint64_t value) { return Ref::steal(PyLong_FromUnsignedLongLong(value)); }
Ref integer(std::int64_t value) { return Ref::steal(PyLong_FromLongLong(value)); }

// Returns false if either builder failed or the insert failed. PyDict_SetItem does not steal, so
// key and value are still released by their Refs. A key that is set twice keeps the value from the
// later call.
bool set(const Ref& dict, const Ref& key, const Ref& value) {
    return key && value && PyDict_SetItem(dict.get(), key.get(), value.get()) == 0;
}

// Every item becomes a Python int, so bool fields passed here arrive as 0 or 1, not True or False.
// PyTuple_SetItem takes the item's reference even when it fails, which is why release() happens
// before the call.
Ref tuple_of(std::initializer_list<std::uint64_t> items) {
    Ref tuple = Ref::steal(PyTuple_New(static_cast<Py_ssize_t>(items.size())));
    Py_ssize_t at = 0;
    for (const std::uint64_t item : items) {
        if (!tuple) return {};
        Ref value = integer(item);
        if (!value || PyTuple_SetItem(tuple.get(), at++, value.release()) < 0) return {};
    }
    return tuple;
}

template <std::size_t N>
Ref str_tuple(const std::array<std::string_view, N>& items) {
    Ref tuple = Ref::steal(PyTuple_New(N));
    for (std::size_t i = 0; i < N && tuple; ++i) {
        Ref value = str(items[i]);
        if (!value || PyTuple_SetItem(tuple.get(), static_cast<Py_ssize_t>(i), value.release()) < 0) return {};
    }
    return tuple;
}

// A dict filled in row order; `entry(row)` gives the key and the value of one row.
template <class Rows, class Entry>
Ref dict_of(const Rows& rows, Entry entry) {
    Ref dict = Ref::steal(PyDict_New());
    if (!dict) return {};
    for (const auto& row : rows) {
        auto [key, value] = entry(row);
        if (!set(dict, key, value)) return {};
    }
    return dict;
}

// (name, code) rows as {name: code}.
template <class Rows>
Ref name_code_dict(const Rows& rows) {
    // The braced std::uint64_t{...} rejects a narrowing conversion at compile time, so a code type
    // that could be negative does not build.
    return dict_of(rows, [](const auto& row) { return std::pair(str(row.name), integer(std::uint64_t{row.code})); });
}

Ref intype_codes() {
    // Codes are positions in standard_names(): the first name maps to 0, the second to 1, and so
    // on. The mutable counter advances once per row because dict_of visits rows in order.
    return dict_of(intype::standard_names(), [code = std::uint64_t{0}](std::string_view name) mutable {
        return std::pair(str(name), integer(code++));
    });
}

Ref intype_compressions() {
    // Rows before kFirstStandardCode are left out. The counter starts at that code, so row i of
    // the subspan is keyed kFirstStandardCode + i, which matches its index in the full table. Each
    // value is the tuple (on, use_map, alg, level) as ints.
    const auto nameable = intype::default_compressions().subspan(intype::kFirstStandardCode);
    return dict_of(nameable, [code = std::uint64_t{intype::kFirstStandardCode}](const auto& info) mutable {
        return std::pair(integer(code++), tuple_of({info.on, info.use_map, info.alg, info.level}));
    });
}

Ref mime_to_intype() {
    return dict_of(intype::kMimeRows, [](const auto& row) { return std::pair(str(row.mime), str(row.intype)); });
}

Ref intype_to_mime() {
    return dict_of(intype::kPreferredMimes, [](const auto& row) { return std::pair(str(row.intype), str(row.mime)); });
}

Ref extension_to_intype() {
    return dict_of(intype::extension_rows(), [](const auto& row) { return std::pair(str(row.extension), str(row.name())); });
}

Ref zvis_types() {
    return dict_of(zvis::zvis_type_name_entries(), [](const auto& row) { return std::pair(integer(row.code), str(row.name)); });
}

Ref zvis_ranges() {
    return dict_of(zvis::zvis_object_id_ranges(),
                   [](const auto& row) { return std::pair(integer(row.type), tuple_of({row.first, row.end})); });
}

// The inverse of zvis_types over the same entries: names map to codes.
Ref zvis_type_codes() {
    return dict_of(zvis::zvis_type_name_entries(), [](const auto& row) { return std::pair(str(row.name), integer(row.code)); });
}

Ref zvis_max_ids() {
    return dict_of(zvis::kMaxObjectIds, [](const auto& row) { return std::pair(integer(row.type), integer(row.count)); });
}

// The keys in the order the Python layer reads them.
struct Entry {
    const char* key;
    Ref (*build)();
};

const Entry kEntries[] = {
    {"qz_core_domains", [] { return str_tuple(domain::kCoreDomains); }},
    {"qz_sys_domains", [] { return str_tuple(domain::kSysDomains); }},
    {"qz_domains", [] { return str_tuple(domain::kQzDomains); }},
    {"base_transport", [] { return str(frame::kBaseTransport); }},
    {"base_method", [] { return str(frame::kBaseMethod); }},
    {"base_route", [] { return str(frame::kBaseRoute); }},
    {"common_transports", [] { return name_code_dict(frame::kCommonTransports); }},
    {"common_methods", [] { return name_code_dict(frame::kCommonMethods); }},
    {"common_routes", [] { return name_code_dict(frame::kCommonRoutes); }},
    {"common_dataTypes", [] { return name_code_dict(qzfastobjects::body::kDataTypes); }},
    {"common_compressTypes", [] { return name_code_dict(qzfastobjects::compress::kCompressTypes); }},
    {"common_inTypes", intype_codes},
    {"in_types_compression", intype_compressions},
    {"legacy_mime_to_intype", mime_to_intype},
    {"legacy_intype_to_mime", intype_to_mime},
    {"file_extension_to_intype", extension_to_intype},
    {"zvis_object_types", zvis_types},
    {"zvis_ranges", zvis_ranges},
    {"zvis_object_id_start", [] { return integer(zvis::kObjectIdStart); }},
    {"zvis_object_id_end", [] { return integer(zvis::kObjectIdEnd); }},
    {"zvis_object_types_str_to_int", zvis_type_codes},
    {"zvis_max_object_id", zvis_max_ids},
};
// Stops the build if a row is added or dropped without this count being updated.
static_assert(std::size(kEntries) == 22);

constexpr auto sig = glue::function("_core_tables",
    "_core_tables()\n--\n\n"
    "Словарь таблиц словаря ядра (домены, коды протокола, inType, MIME, расширения файлов, "
    "типы объектов zvis). Каждый вызов строит новый словарь.");

// Takes no arguments. Each value is released by its Ref after PyDict_SetItemString, which does not
// steal. On any failure the partly filled result is released and the set error propagates.
PyObject* core_tables(PyObject*) {
    Ref result = Ref::steal(PyDict_New());
    if (!result) return nullptr;
    for (const Entry& entry : kEntries) {
        Ref value = entry.build();
        if (!value || PyDict_SetItemString(result.get(), entry.key, value.get()) < 0) return nullptr;
    }
    return result.release();
}

}  // namespace

PyMethodDef core_tables_function = glue::method_def<sig, core_tables>();

}  // namespace qzpyobjects::tables
