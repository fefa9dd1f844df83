// Thin wrappers over the user-friendly text codec; they keep nothing between calls.

#include "qzpyobjects/user_friendly/user_friendly_functions.hpp"

#include <string_view>

#include "qzfastobjects/user_friendly/codec.hpp"
#include "qzpyobjects/glue/args.hpp"
#include "qzpyobjects/glue/convert.hpp"
#include "qzpyobjects/glue/errors.hpp"
#include "qzpyobjects/glue/members.hpp"

namespace qzpyobjects::user_friendly {
namespace {

using qzfastobjects::common::ByteSpan;
namespace core = qzfastobjects::user_friendly;

constexpr auto encode = glue::function("user_friendly_encode", {"d"},
    "user_friendly_encode(d)\n--\n\n"
    "Записывает bytes как число в системе счисления 62 (A-Z, a-z, 0-9); ведущие нулевые байты теряются.");

// Input is any object glue::convert accepts as ByteSpan; a failed conversion returns null with its
// error set.
PyObject* user_friendly_encode(PyObject*, const glue::Args<encode>& args) {
    ByteSpan data;
    if (!args.convert(data)) return nullptr;
    // Per the docstring, leading zero bytes are dropped, so b"\x00\x01" decodes back as b"\x01".
    return glue::new_str(core::encode_full(data));
}

constexpr auto decode = glue::function("user_friendly_decode", {"c"},
    "user_friendly_decode(c)\n--\n\n"
    "Читает текст user_friendly_encode обратно в bytes. Дефис в любом месте делает\n"
    "весь текст десятичным, а сами дефисы пропускаются.");

PyObject* user_friendly_decode(PyObject*, const glue::Args<decode>& args) {
    std::string_view text;
    if (!args.convert(text)) return nullptr;
    // A core decode failure becomes a Python exception through glue::raise, and no bytes object is
    // made.
    auto decoded = core::decode(text);
    if (!decoded) return glue::raise(decoded.error());
    return glue::new_bytes(*decoded);
}

}  // namespace

// Only these two PyMethodDef objects leave the file.
PyMethodDef user_friendly_encode_function = glue::method_def<encode, user_friendly_encode>();
PyMethodDef user_friendly_decode_function = glue::method_def<decode, user_friendly_decode>();

}  // namespace qzpyobjects::user_friendly
