#pragma once
// The one road from a core error to a Python exception: one `raise` per core error type,
// each raising what the module's error table gives for it, and the only code that turns a
// core error into text for Python. Every overload sets the exception and returns nullptr,
// so a body can `return glue::raise(result.error());`.

#include <string_view>

#include "qzfastobjects/common/wire_error.hpp"
#include "qzfastobjects/file/file_error.hpp"
#include "qzfastobjects/m1/m1_error.hpp"
#include "qzfastobjects/payload/payload_error.hpp"
#include "qzfastobjects/serialization/errors.hpp"
#include "qzfastobjects/url/url_error.hpp"
#include "qzfastobjects/user_friendly/user_friendly_error.hpp"
#include "qzfastobjects/zvis/zvis_error.hpp"
#include "qzpyobjects/glue/python.hpp"

namespace qzpyobjects::glue {

// Wire, MessagePack, m1 and text-codec errors: ValueError with the core's own message.
PyObject* raise(const qzfastobjects::common::WireError& error);
PyObject* raise(qzfastobjects::serialization::MsgpackError error);
PyObject* raise(qzfastobjects::m1::M1Error error);
PyObject* raise(const qzfastobjects::user_friendly::UserFriendlyError& error);
// For readers that may be called again once more bytes have come: Truncated raises
// `truncated_type` (a ValueError subclass) with the same message, every other error ValueError.
PyObject* raise(const qzfastobjects::common::WireError& error, PyObject* truncated_type);
// Body streaming: ValueError "payload wire error: truncated wire buffer", "payload source
// already consumed", ...
PyObject* raise(const qzfastobjects::payload::PayloadError& error);

// Refused URL text: ValueError with the error's message ("Invalid URL: h").
PyObject* raise(const qzfastobjects::url::UrlError& error);

// Identity errors: a type without an id range is KeyError(type code), a zvisid past 64 bits
// OverflowError, and every other refusal the built-in Exception itself with the message.
PyObject* raise(const qzfastobjects::zvis::ZvisError& error);

// A file that could not be read: OSError whose one argument is the system's message with
// its error number, "No such file or directory (os error 2)".
PyObject* raise(const qzfastobjects::file::FileError& error);

// The two readers whose messages name the reader and show the wire error's debug form:
// "typed wire error: Invalid(\"numarray block length\")", "fdmap decode: Truncated".
enum class WireReader { Typed, Fdmap };
PyObject* raise(const qzfastobjects::common::WireError& error, WireReader reader);

// Damage the typed readers leave to the binding (a missing item, text that is not UTF-8):
// "typed wire error: \"var_array str\"". `reason` is a fixed text.
PyObject* raise_typed_item_error(std::string_view reason);

// Checks made by the binding itself: ValueError with exactly `text` (UTF-8, never a format).
PyObject* raise_value_error(std::string_view text);
// The same for the binding's other refusals, such as a KeyError or IndexError that a
// lookup in a Python container would give: `type` whose one argument is `text`.
PyObject* raise_text(PyObject* type, std::string_view text);

}  // namespace qzpyobjects::glue
