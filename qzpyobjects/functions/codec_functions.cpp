// m1_fast_encrypt / m1_fast_decrypt and user_friendly_encode / user_friendly_decode: thin
// wrappers over the m1 cipher and the user-friendly text codec. They keep nothing between
// calls and hold the interpreter lock throughout, encryption included.

#include "qzfastobjects/m1/m1_cipher.hpp"
#include "qzfastobjects/user_friendly/codec.hpp"
#include "qzpyobjects/glue/errors.hpp"
#include "qzpyobjects/glue/args.hpp"
#include "qzpyobjects/glue/convert.hpp"
#include "qzpyobjects/glue/entry.hpp"
#include "qzpyobjects/glue/module_add.hpp"
#include "qzpyobjects/module/registry.hpp"

namespace qzpyobjects {
namespace {

using namespace glue;
using qzfastobjects::common::ByteSpan;
namespace m1 = qzfastobjects::m1;
namespace uf = qzfastobjects::user_friendly;

// Turns a cipher error code into a ValueError carrying the cipher library's message, and returns
// nullptr so callers can return its result directly.
PyObject* raise_m1_error(m1::M1Error error) { return raise_value_error(m1::message(error)); }

// The text codec's errors carry their own message, so it is read from the error object instead of
// a lookup by code.
PyObject* raise_user_friendly_error(const uf::UserFriendlyError& error) {
    return raise_value_error(error.message());
}

// Two required positional-or-keyword parameters in this order; bind reports wrong counts,
// duplicates and unknown keywords against it.
QZ_SIGNATURE(decrypt_signature, "m1_fast_decrypt()", {"enc"}, {"key"});

// Binding and then conversion each leave the Python error set and return nullptr on failure; the
// two spans refer to argument buffers that the caller keeps alive for the whole call.
PyObject* m1_fast_decrypt(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    Bound<2> bound;
    if (!bind(decrypt_signature, args, nargs, kwnames, bound)) return nullptr;
    ByteSpan enc;
    ByteSpan key;
    if (!arg(bound[0], "enc", enc) || !arg(bound[1], "key", key)) return nullptr;
    auto plain = m1::fast_decrypt(enc, key);
    // Any error the cipher returns becomes ValueError; only a successful result is copied into new
    // bytes.
    if (!plain) return raise_m1_error(plain.error());
    return new_bytes(*plain);
}

QZ_SIGNATURE(encrypt_signature, "m1_fast_encrypt()", {"plain"}, {"key"});

PyObject* m1_fast_encrypt(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    Bound<2> bound;
    if (!bind(encrypt_signature, args, nargs, kwnames, bound)) return nullptr;
    ByteSpan plain;
    ByteSpan key;
    if (!arg(bound[0], "plain", plain) || !arg(bound[1], "key", key)) return nullptr;
    auto blob = m1::fast_encrypt(plain, key);
    if (!blob) return raise_m1_error(blob.error());
    return new_bytes(*blob);
}

QZ_SIGNATURE(encode_signature, "user_friendly_encode()", {"d"});

PyObject* user_friendly_encode(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    Bound<1> bound;
    if (!bind(encode_signature, args, nargs, kwnames, bound)) return nullptr;
    ByteSpan data;
    if (!arg(bound[0], "d", data)) return nullptr;
    // Encoding has no error branch here: every byte input yields text.
    return new_str(uf::encode_full(data));
}

QZ_SIGNATURE(decode_signature, "user_friendly_decode()", {"c"});

PyObject* user_friendly_decode(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    Bound<1> bound;
    if (!bind(decode_signature, args, nargs, kwnames, bound)) return nullptr;
    // The argument is converted to a text view rather than a byte span, so bytes are not accepted
    // for c.
    std::string_view text;
    if (!arg(bound[0], "c", text)) return nullptr;
    auto decoded = uf::decode(text);
    if (!decoded) return raise_user_friendly_error(decoded.error());
    return new_bytes(*decoded);
}

// METH_FASTCALL | METH_KEYWORDS matches the (args, nargs, kwnames) layout that bind expects; the
// docstring's first line followed by "--" and a blank line is the text signature CPython exposes
// through __text_signature__.
PyMethodDef decrypt_record = {
    "m1_fast_decrypt", as_cfunction(&fastcall_entry<m1_fast_decrypt>), METH_FASTCALL | METH_KEYWORDS,
    "m1_fast_decrypt(enc, key)\n--\n\n"
    "Расшифровывает блоб m1 ключом key и возвращает исходные bytes.\n"
    "Неверный ключ или изменённый блоб дают ValueError."};

PyMethodDef encrypt_record = {
    "m1_fast_encrypt", as_cfunction(&fastcall_entry<m1_fast_encrypt>), METH_FASTCALL | METH_KEYWORDS,
    "m1_fast_encrypt(plain, key)\n--\n\n"
    "Шифрует plain ключом key шифром m1 и возвращает блоб на 32 байта длиннее.\n"
    "Шифр детерминирован: одинаковые ключ и текст дают одинаковый блоб, поэтому\n"
    "равенство двух сообщений под одним ключом по блобам видно."};

PyMethodDef encode_record = {
    "user_friendly_encode", as_cfunction(&fastcall_entry<user_friendly_encode>), METH_FASTCALL | METH_KEYWORDS,
    "user_friendly_encode(d)\n--\n\n"
    "Записывает bytes как число в системе счисления 62 (A-Z, a-z, 0-9); ведущие нулевые байты теряются."};

PyMethodDef decode_record = {
    "user_friendly_decode", as_cfunction(&fastcall_entry<user_friendly_decode>), METH_FASTCALL | METH_KEYWORDS,
    "user_friendly_decode(c)\n--\n\n"
    "Читает текст user_friendly_encode обратно в bytes. Дефис в любом месте делает\n"
    "весь текст десятичным, а сами дефисы пропускаются."};

}  // namespace

// The && chain stops at the first registration that fails; functions added before it stay in the
// module.
bool register_codec_functions(PyObject* module) {
    return module_add_function(module, &decrypt_record) && module_add_function(module, &encrypt_record) &&
           module_add_function(module, &encode_record) && module_add_function(module, &decode_record);
}

}  // namespace qzpyobjects
