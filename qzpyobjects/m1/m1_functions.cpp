// Thin wrappers over the m1 cipher. They keep nothing between calls. On large inputs the
// cipher runs with the interpreter lock let go: it reads only the two bytes arguments,
// which are immutable and referenced by the call for its whole duration.

#include "qzpyobjects/m1/m1_functions.hpp"

#include "qzfastobjects/m1/m1_cipher.hpp"
#include "qzpyobjects/glue/args.hpp"
#include "qzpyobjects/glue/convert.hpp"
#include "qzpyobjects/glue/errors.hpp"
#include "qzpyobjects/glue/heavy_work.hpp"
#include "qzpyobjects/glue/members.hpp"

namespace qzpyobjects::m1 {
namespace {

using qzfastobjects::common::ByteSpan;
namespace core = qzfastobjects::m1;

constexpr auto decrypt = glue::function("m1_fast_decrypt", {"enc", "key"},
    "m1_fast_decrypt(enc, key)\n--\n\n"
    "Расшифровывает блоб m1 ключом key и возвращает исходные bytes.\n"
    "Неверный ключ или изменённый блоб дают ValueError.");

PyObject* m1_fast_decrypt(PyObject*, const glue::Args<decrypt>& args) {
    ByteSpan enc, key;
    if (!args.convert(enc, key)) return nullptr;
    auto plain = glue::heavy_work(enc.size(), [&] { return core::fast_decrypt(enc, key); });
    if (!plain) return glue::raise(plain.error());
    return glue::new_bytes(*plain);
}

constexpr auto encrypt = glue::function("m1_fast_encrypt", {"plain", "key"},
    "m1_fast_encrypt(plain, key)\n--\n\n"
    "Шифрует plain ключом key шифром m1 и возвращает блоб на 32 байта длиннее.\n"
    "Шифр детерминирован: одинаковые ключ и текст дают одинаковый блоб, поэтому\n"
    "равенство двух сообщений под одним ключом по блобам видно.");

PyObject* m1_fast_encrypt(PyObject*, const glue::Args<encrypt>& args) {
    ByteSpan plain, key;
    if (!args.convert(plain, key)) return nullptr;
    auto blob = glue::heavy_work(plain.size(), [&] { return core::fast_encrypt(plain, key); });
    if (!blob) return glue::raise(blob.error());
    return glue::new_bytes(*blob);
}

}  // namespace

PyMethodDef m1_fast_decrypt_function = glue::method_def<decrypt, m1_fast_decrypt>();
PyMethodDef m1_fast_encrypt_function = glue::method_def<encrypt, m1_fast_encrypt>();

}  // namespace qzpyobjects::m1
