/*
 * Exposes unpack_temp_data_header, which parses only a body container's header from a byte buffer
 * and returns its fields as a dict paired with the header length. It also provides
 * IncompleteQZFrameError, whose type is passed to glue::raise along with any parse error.
 * parse_header yields a variant record, and HeaderToDict turns each alternative into a dict
 * through the chained HeaderDict builder. The exception type is created on first request and
 * cached in a file-level pointer that both the function and the module setup read.
 */
#include "qzpyobjects/header/container_header_function.hpp"

#include <variant>

#include "qzfastobjects/container/parse_header.hpp"
#include "qzpyobjects/container/field_convert.hpp"
#include "qzpyobjects/glue/args.hpp"
#include "qzpyobjects/glue/convert.hpp"
#include "qzpyobjects/glue/errors.hpp"
#include "qzpyobjects/glue/members.hpp"
#include "qzpyobjects/glue/module_add.hpp"
#include "qzpyobjects/glue/panic.hpp"
#include "qzpyobjects/glue/ref.hpp"

namespace qzpyobjects::header {
namespace {

using glue::Ref;
using namespace qzfastobjects::container;

const char kIncompleteDoc[] =
    "Буфер слишком короток, чтобы разобрать заголовок контейнера: нужно дождаться новых байтов.\n\n"
    "Подкласс ValueError.";

// Set by incomplete_frame_error_type on first success and kept from then on; nothing here releases
// it.
PyObject* g_incomplete_type = nullptr;

// Builds the dict key by key, in the order given; stops at the first failure.
class HeaderDict {
public:
    // If PyDict_New fails, the dict starts null and every later add only drops its value, so
    // release returns nullptr with that error still set.
    HeaderDict() : dict_(Ref::steal(PyDict_New())) {}

    // Takes ownership of `value` even when it is null or the dict has already failed, so each
    // chained call's new object is released. A null value or a failed insert drops the dict, and
    // after that no key is inserted. Example: if new_str fails at "path", the later add_u64 values
    // are made and freed, and release() gives nullptr.
    HeaderDict& add(const char* key, PyObject* value) {
        Ref owned = Ref::steal(value);
        if (dict_ && (!owned || PyDict_SetItemString(dict_.get(), key, owned.get()) < 0)) dict_ = Ref();
        return *this;
    }
    HeaderDict& add_u64(const char* key, std::uint64_t value) { return add(key, PyLong_FromUnsignedLongLong(value)); }
    HeaderDict& add_str(const char* key, std::string_view value) { return add(key, glue::new_str(value)); }

    PyObject* release() { return dict_.release(); }

private:
    Ref dict_;
};

// add steals whatever this returns, as with every value passed to the builder.
PyObject* compression(const CompressionInfo& info) { return container::compression_to_py(info); }

// One overload per header alternative for std::visit. Each returns a new dict, or nullptr with an
// error set, and writes a distinct container_type from 1 to 5 to tell the alternatives apart.
struct HeaderToDict {
    PyObject* operator()(const ItpHeader& h) const {
        return HeaderDict()
            .add_u64("container_type", 1)
            .add("interpreterType", container::interpreter_type_to_py(h.interpretator.custom_name,
                                                                       h.interpretator.standard_code))
            .add_u64("interpretatorVersion", h.interpretator_version)
            .add("compression_info", compression(h.compression))
            .release();
    }
    PyObject* operator()(const StpHeader& h) const {
        return HeaderDict()
            .add_u64("container_type", 2)
            .add_u64("interpretatorVersion", h.version)
            .add("compression_info", compression(h.compression))
            .release();
    }
    PyObject* operator()(const VfsdHeader& h) const {
        return HeaderDict()
            .add_u64("container_type", 3)
            .add_u64("version", h.version)
            .add_str("path", h.path)
            .add_u64("count", h.count)
            .add_u64("created_ns", h.created_ns)
            .add_u64("updated_ns", h.updated_ns)
            .add_u64("epoch", h.epoch)
            .add("compression_info", compression(h.compression))
            .release();
    }
    // An empty checksum is stored as None rather than as empty bytes.
    PyObject* operator()(const FatHeader& h) const {
        return HeaderDict()
            .add_u64("container_type", 4)
            .add_u64("version", h.version)
            .add_u64("size", h.size)
            .add_u64("part_size", h.part_size)
            .add_u64("parts_count", h.parts_count)
            .add("checksum", h.checksum.empty() ? Py_NewRef(Py_None) : glue::new_bytes(h.checksum))
            .add_u64("created_ns", h.created_ns)
            .add("compression_info", compression(h.compression))
            .release();
    }
    PyObject* operator()(const DmpHeader& h) const {
        return HeaderDict()
            .add_u64("container_type", 5)
            .add_u64("schema_kind", h.schema_kind)
            .add_str("schema_name", h.schema_name)
            .add_u64("version", h.version)
            .add_u64("interpretatorVersion", h.version)
            .add("compression_info", compression(h.compression))
            .release();
    }
};

// Shared by argument conversion and the PyMethodDef below; the part before "--" is the text
// signature Python shows.
constexpr auto unpack_sig = glue::function("unpack_temp_data_header", {"data"},
    "unpack_temp_data_header(data)\n--\n\n"
    "Читает только заголовок контейнера тела в начале data (bytes) и возвращает (словарь полей, длина "
    "заголовка), то есть смещение первого байта полезной нагрузки. Если байтов пока не хватает, "
    "IncompleteQZFrameError; испорченный заголовок — ValueError.");

// Example: a buffer whose header takes 12 bytes yields (dict, 12), and the payload starts at
// data[12]. "O" gives the tuple its own reference to the dict, so `dict` still drops this
// function's reference.
PyObject* unpack_temp_data_header(PyObject*, const glue::Args<unpack_sig>& args) {
    qzfastobjects::common::ByteSpan data;
    if (!args.convert(data)) return nullptr;
    auto parsed = parse_header(data);
    if (!parsed) {
        // The type is fetched at call time; if it cannot be made, its creation error stays set and
        // replaces the parse error.
        PyObject* incomplete = incomplete_frame_error_type();
        return incomplete ? glue::raise(parsed.error(), incomplete) : nullptr;
    }
    Ref dict = Ref::steal(std::visit(HeaderToDict{}, parsed->record));
    if (!dict) return nullptr;
    return Py_BuildValue("(On)", dict.get(), static_cast<Py_ssize_t>(parsed->header_len));
}

}  // namespace

PyMethodDef unpack_temp_data_header_function = glue::method_def<unpack_sig, unpack_temp_data_header>();

// A failed creation leaves the pointer null, so the next call tries again.
PyObject* incomplete_frame_error_type() {
    if (!g_incomplete_type)
        g_incomplete_type = PyErr_NewExceptionWithDoc("_qzobjects.IncompleteQZFrameError", kIncompleteDoc,
                                                      PyExc_ValueError, nullptr);
    return g_incomplete_type;
}

// Failing to create the type at module setup is treated as a broken invariant and panics;
// otherwise module_add's result is returned.
bool add_incomplete_frame_error(PyObject* module) {
    PyObject* type = incomplete_frame_error_type();
    if (!type) glue::panic("Failed to initialize new exception type.");
    return glue::module_add(module, "IncompleteQZFrameError", type);
}

}  // namespace qzpyobjects::header
