// Both directions try the direct road between Python objects and bytes first, and take the
// two-step road through the core Value only where the direct one steps aside.

#include "qzpyobjects/msgpack/msgpack_functions.hpp"

#include "qzfastobjects/serialization/decoder.hpp"
#include "qzfastobjects/serialization/encoder.hpp"
#include "qzpyobjects/conversion/direct_decoder.hpp"
#include "qzpyobjects/conversion/direct_encoder.hpp"
#include "qzpyobjects/conversion/py_to_value.hpp"
#include "qzpyobjects/conversion/value_to_py.hpp"
#include "qzpyobjects/glue/args.hpp"
#include "qzpyobjects/glue/convert.hpp"
#include "qzpyobjects/glue/errors.hpp"
#include "qzpyobjects/glue/members.hpp"

namespace qzpyobjects::msgpack {
namespace {

namespace ser = qzfastobjects::serialization;

constexpr auto encode = glue::function("msgpack_encode", {"obj"},
    "msgpack_encode(obj)\n--\n\n"
    "Кодирует объект Python в документ MessagePack с типами расширений qz и возвращает bytes.");

PyObject* msgpack_encode(PyObject*, const glue::Args<encode>& args) {
    PyObject* object = args[0];
    conversion::DirectOutcome outcome;
    PyObject* direct = conversion::encode_direct(object, outcome);
    if (outcome != conversion::DirectOutcome::StepAside) return direct;
    ser::Value value;
    if (!conversion::py_to_value(object, 0, value)) return nullptr;
    auto encoded = ser::encode_value_to_vec(value);
    if (!encoded) return glue::raise(encoded.error());
    return glue::new_bytes(*encoded);
}

constexpr auto decode = glue::function("msgpack_decode", {"data", {"raw_str", "False"}},
    "msgpack_decode(data, raw_str=False)\n--\n\n"
    "Разбирает один документ MessagePack из bytes и возвращает объект Python.\n"
    "При raw_str=True строки MessagePack возвращаются как bytes без проверки UTF-8.");

PyObject* msgpack_decode(PyObject*, const glue::Args<decode>& args) {
    qzfastobjects::common::ByteSpan data;
    bool raw_str = false;
    if (!args.convert(data, raw_str)) return nullptr;
    if (PyObject* direct = conversion::decode_direct(data, raw_str)) return direct;
    auto decoded = ser::decode_value_exact(data, raw_str);
    if (!decoded) return glue::raise(decoded.error());
    return conversion::value_to_py(*decoded);
}

}  // namespace

PyMethodDef msgpack_decode_function = glue::method_def<decode, msgpack_decode>();
PyMethodDef msgpack_encode_function = glue::method_def<encode, msgpack_encode>();

}  // namespace qzpyobjects::msgpack
