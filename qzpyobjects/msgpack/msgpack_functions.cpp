// Both directions go between Python objects and bytes by the roads of
// conversion/msgpack_roads.hpp.

#include "qzpyobjects/msgpack/msgpack_functions.hpp"

#include "qzpyobjects/conversion/msgpack_roads.hpp"
#include "qzpyobjects/glue/args.hpp"
#include "qzpyobjects/glue/convert.hpp"
#include "qzpyobjects/glue/errors.hpp"
#include "qzpyobjects/glue/members.hpp"

namespace qzpyobjects::msgpack {
namespace {

// One required argument, obj; the text before the "--" line is CPython's text-signature form, from
// which help() shows the call.
constexpr auto encode = glue::function("msgpack_encode", {"obj"},
    "msgpack_encode(obj)\n--\n\n"
    "Кодирует объект Python в документ MessagePack с типами расширений qz и возвращает bytes.");

PyObject* msgpack_encode(PyObject*, const glue::Args<encode>& args) {
    // py_to_msgpack gives either the encoded bytes or an error; on an error, glue::raise sets it
    // as the Python exception, and its result is what the call returns.
    auto encoded = conversion::py_to_msgpack(args[0]);
    if (!encoded) return glue::raise(encoded.error());
    return *encoded;
}

// raw_str is optional and defaults to False, so msgpack_decode(b) decodes MessagePack strings as
// str.
constexpr auto decode = glue::function("msgpack_decode", {"data", {"raw_str", "False"}},
    "msgpack_decode(data, raw_str=False)\n--\n\n"
    "Разбирает один документ MessagePack из bytes и возвращает объект Python.\n"
    "При raw_str=True строки MessagePack возвращаются как bytes без проверки UTF-8.");

PyObject* msgpack_decode(PyObject*, const glue::Args<decode>& args) {
    qzfastobjects::common::ByteSpan data;
    // Starts at the signature's default, so an omitted raw_str stays false.
    bool raw_str = false;
    // Fills data, then raw_str, in the signature's order; a failed conversion has already set the
    // exception, so only nullptr is returned.
    if (!args.convert(data, raw_str)) return nullptr;
    auto decoded = conversion::msgpack_to_py(data, raw_str);
    if (!decoded) return glue::raise(decoded.error());
    return *decoded;
}

}  // namespace

// These two definitions are what msgpack_functions.hpp exports for the module to register.
PyMethodDef msgpack_decode_function = glue::method_def<decode, msgpack_decode>();
PyMethodDef msgpack_encode_function = glue::method_def<encode, msgpack_encode>();

}  // namespace qzpyobjects::msgpack
