#include "qzpyobjects/message/message_args.hpp"

#include <string>

#include "qzpyobjects/glue/convert.hpp"
#include "qzpyobjects/glue/errors.hpp"
#include "qzpyobjects/glue/ref.hpp"
#include "qzpyobjects/url/url_object.hpp"

namespace qzpyobjects::message {
namespace {

using glue::Ref;
using qzfastobjects::frame::PayloadMode;

// The plain value types, which cannot carry an instance attribute: asked nothing further.
bool is_plain_value(PyObject* payload) {
    return PyDict_CheckExact(payload) || PyList_CheckExact(payload) || PyTuple_CheckExact(payload) ||
           PyUnicode_CheckExact(payload) || PyBytes_CheckExact(payload) || PyLong_CheckExact(payload) ||
           PyFloat_CheckExact(payload) || PyBool_Check(payload);
}

// A source is whatever has an attribute `__aiter__`, looked up as Python looks it up (a
// class property, `__getattr__` and `__getattribute__` all take part), so only a missing
// attribute means "not a source" and anything else the lookup raises is the caller's.
// The plain value types cannot carry the attribute and are asked nothing.
int has_aiter(PyObject* payload) {
    if (is_plain_value(payload)) return 0;
    Ref found = Ref::steal(PyObject_GetAttrString(payload, "__aiter__"));
    if (found) return 1;
    if (!PyErr_ExceptionMatches(PyExc_AttributeError)) return -1;
    PyErr_Clear();
    return 0;
}

}  // namespace

bool probe_stream_source(PyObject* payload, std::optional<std::int64_t> payload_size,
                         std::optional<StreamSource>& out) {
    out.reset();
    if (!payload || payload == Py_None) return true;
    const int source = has_aiter(payload);
    if (source <= 0) return source == 0;
    if (payload_size && *payload_size < 0) {
        glue::raise_value_error("payloadSize must be >= 0 for a streaming (async-iterable) payload, got " +
                                std::to_string(*payload_size));
        return false;
    }
    std::optional<std::uint64_t> declared;
    if (payload_size) declared = static_cast<std::uint64_t>(*payload_size);
    out = StreamSource{Ref::borrow(payload), declared};
    return true;
}

StreamHeaderMode stream_header_mode(const StreamSource& source) {
    if (source.declared_size) return {PayloadMode::Declared, *source.declared_size};
    return {PayloadMode::ToEnd, 0};
}

std::optional<qzfastobjects::url::Url> extract_url_arg(PyObject* object) {
    if (!url::UrlClass::check(object)) {
        PyErr_SetString(PyExc_TypeError, "url must be a Url");
        return std::nullopt;
    }
    return *url::UrlClass::plain_shared(object);
}

bool convert_version(PyObject* object, std::uint8_t& out) {
    std::int64_t wide = 0;
    bool fits = glue::convert(object, wide);
    if (!fits && !PyErr_ExceptionMatches(PyExc_OverflowError)) {
        glue::add_note_to_current_error("while processing 'version'");
        return false;
    }
    if (!fits || wide < 0 || wide > 255) {
        PyErr_Clear();
        PyErr_SetString(PyExc_OverflowError, "out of range integral type conversion attempted");
        glue::add_note_to_current_error("while processing 'version'");
        return false;
    }
    out = static_cast<std::uint8_t>(wide);
    return true;
}

}  // namespace qzpyobjects::message
