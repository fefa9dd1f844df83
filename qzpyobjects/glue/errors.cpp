/*
 * Maps each core error to a Python exception class and message, sets it as the current exception
 * and returns nullptr. Messages are built as new str objects, with invalid UTF-8 replaced, and
 * passed as the exception's single argument. Most errors become ValueError; truncation, identity
 * and file errors pick other classes.
 */
#include "qzpyobjects/glue/errors.hpp"

#include <string>

#include "qzpyobjects/glue/convert.hpp"
#include "qzpyobjects/glue/ref.hpp"

namespace qzpyobjects::glue {
namespace {

using qzfastobjects::zvis::ZvisError;

// If creating the argument failed, that creation error (such as MemoryError) stays raised; nullptr
// is returned either way.
PyObject* raise_with(PyObject* type, PyObject* argument) {
    if (argument) PyErr_SetObject(type, argument);
    return nullptr;
}

std::string_view reader_prefix(WireReader reader) {
    switch (reader) {
        case WireReader::Typed: return "typed wire error: ";
        case WireReader::Fdmap: return "fdmap decode: ";
    }
    // Reached only for a value outside both enumerators, which gets no prefix.
    return {};
}

}  // namespace

PyObject* raise_text(PyObject* type, std::string_view text) {
    Ref message = Ref::steal(new_str(text));
    return raise_with(type, message.get());
}

PyObject* raise_value_error(std::string_view text) { return raise_text(PyExc_ValueError, text); }

PyObject* raise(const qzfastobjects::common::WireError& error) { return raise_value_error(error.message()); }

PyObject* raise(const qzfastobjects::common::WireError& error, PyObject* truncated_type) {
    // Only the Truncated kind uses truncated_type; every other kind gets the one-argument
    // overload's ValueError.
    if (error.kind() != qzfastobjects::common::WireError::Kind::Truncated) return raise(error);
    return raise_text(truncated_type, error.message());
}

PyObject* raise(qzfastobjects::serialization::MsgpackError error) {
    return raise_value_error(qzfastobjects::serialization::message(error));
}

PyObject* raise(qzfastobjects::m1::M1Error error) { return raise_value_error(qzfastobjects::m1::message(error)); }

PyObject* raise(const qzfastobjects::user_friendly::UserFriendlyError& error) {
    return raise_value_error(error.message());
}

PyObject* raise(const qzfastobjects::url::UrlError& error) { return raise_value_error(error.fmt()); }

PyObject* raise(const qzfastobjects::payload::PayloadError& error) { return raise_value_error(error.message()); }

PyObject* raise(const ZvisError& error) {
    switch (error.kind()) {
        case ZvisError::Kind::NoRange: {
            // The type code itself is the missing key, as a dict lookup would report it.
            Ref key = Ref::steal(PyLong_FromLongLong(error.object_type()));
            return raise_with(PyExc_KeyError, key.get());
        }
        case ZvisError::Kind::OutOfRange: return raise_text(PyExc_OverflowError, error.message());
        // These three kinds, and any kind not listed, fall through to the built-in Exception
        // below.
        case ZvisError::Kind::UnnamedType:
        case ZvisError::Kind::NoObjectId:
        case ZvisError::Kind::InvalidObjectId: break;
    }
    return raise_text(PyExc_Exception, error.message());
}

PyObject* raise(const qzfastobjects::file::FileError& error) { return raise_text(PyExc_OSError, error.message()); }

PyObject* raise(const qzfastobjects::common::WireError& error, WireReader reader) {
    // Uses debug() rather than message(), so the reader prefix is followed by the error's debug
    // form.
    return raise_value_error(std::string(reader_prefix(reader)) + error.debug());
}

PyObject* raise_typed_item_error(std::string_view reason) {
    // The reason is wrapped in literal double quotes without escaping.
    return raise_value_error(std::string(reader_prefix(WireReader::Typed)) + "\"" + std::string(reason) + "\"");
}

}  // namespace qzpyobjects::glue
