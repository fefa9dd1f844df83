// msgpack_encode / msgpack_decode: Python values <-> one MessagePack document.

#include "qzfastobjects/serialization/decoder.hpp"
#include "qzfastobjects/serialization/encoder.hpp"
#include "qzpyobjects/conversion/direct_decoder.hpp"
#include "qzpyobjects/conversion/direct_encoder.hpp"
#include "qzpyobjects/conversion/py_to_value.hpp"
#include "qzpyobjects/conversion/value_to_py.hpp"
#include "qzpyobjects/glue/errors.hpp"
#include "qzpyobjects/glue/args.hpp"
#include "qzpyobjects/glue/convert.hpp"
#include "qzpyobjects/glue/entry.hpp"
#include "qzpyobjects/glue/module_add.hpp"
#include "qzpyobjects/module/registry.hpp"

namespace qzpyobjects {
namespace {

using namespace glue;
namespace ser = qzfastobjects::serialization;

// Turns a serialization error code into ValueError with that library's message; returns nullptr
// for direct return.
PyObject* raise_msgpack_error(ser::MsgpackError error) { return raise_value_error(ser::message(error)); }

QZ_SIGNATURE(encode_signature, "msgpack_encode()", {"obj"});

PyObject* msgpack_encode(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    Bound<1> bound;
    if (!bind(encode_signature, args, nargs, kwnames, bound)) return nullptr;
    conversion::DirectOutcome outcome;
    // The direct encoder is tried first: any outcome other than StepAside means it either produced
    // the bytes or failed with an error set, so its result, nullptr included, is returned
    // unchanged.
    PyObject* direct = conversion::encode_direct(bound[0], outcome);
    if (outcome != conversion::DirectOutcome::StepAside) return direct;
    ser::Value value;
    // Only after StepAside does the general path run: the object becomes a serialization Value
    // tree, and false leaves the conversion's error set.
    if (!conversion::py_to_value(bound[0], 0, value)) return nullptr;
    // Encoding the tree can still fail, and that error becomes ValueError.
    auto encoded = ser::encode_value_to_vec(value);
    if (!encoded) return raise_msgpack_error(encoded.error());
    return new_bytes(*encoded);
}

QZ_SIGNATURE(decode_signature, "msgpack_decode()", {"data"}, {"raw_str", true});

PyObject* msgpack_decode(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    Bound<2> bound;
    if (!bind(decode_signature, args, nargs, kwnames, bound)) return nullptr;
    qzfastobjects::common::ByteSpan data;
    // Stays false unless raw_str is passed; optional_arg leaves it untouched when the slot is
    // empty.
    bool raw_str = false;
    if (!arg(bound[0], "data", data) || !optional_arg(bound[1], "raw_str", raw_str)) return nullptr;
    // A non-null direct result is returned as is; nullptr sends the same bytes through the exact
    // decoder, which also honours raw_str.
    if (PyObject* direct = conversion::decode_direct(data, raw_str)) return direct;
    auto decoded = ser::decode_value_exact(data, raw_str);
    if (!decoded) return raise_msgpack_error(decoded.error());
    // The decoded Value tree is converted into Python objects only after the whole document has
    // decoded.
    return conversion::value_to_py(*decoded);
}

PyMethodDef decode_record = {
    "msgpack_decode", as_cfunction(&fastcall_entry<msgpack_decode>),
    METH_FASTCALL | METH_KEYWORDS,
    "msgpack_decode(data, raw_str=False)\n--\n\n"
    "Разбирает один документ MessagePack из bytes и возвращает объект Python.\n"
    "При raw_str=True строки MessagePack возвращаются как bytes без проверки UTF-8."};

PyMethodDef encode_record = {
    "msgpack_encode", as_cfunction(&fastcall_entry<msgpack_encode>),
    METH_FASTCALL | METH_KEYWORDS,
    "msgpack_encode(obj)\n--\n\n"
    "Кодирует объект Python в документ MessagePack с типами расширений qz и возвращает bytes."};

}  // namespace

// Stops at the first failed registration, leaving msgpack_decode in the module if only
// msgpack_encode fails.
bool register_msgpack_functions(PyObject* module) {
    return module_add_function(module, &decode_record) && module_add_function(module, &encode_record);
}

}  // namespace qzpyobjects
