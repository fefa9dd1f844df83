// Thin wrappers over the m1 cipher. They keep nothing between calls. The result is made at
// its final size first and the cipher writes straight into it, on large inputs with the
// interpreter lock let go: the cipher reads only the two bytes arguments, immutable and
// referenced by the call for its whole duration, and nobody else can see the result before
// it is returned.

#include "qzpyobjects/m1/m1_functions.hpp"

#include <algorithm>
#include <cstdint>
#include <span>

#include "qzfastobjects/m1/m1_cipher.hpp"
#include "qzpyobjects/glue/args.hpp"
#include "qzpyobjects/glue/convert.hpp"
#include "qzpyobjects/glue/errors.hpp"
#include "qzpyobjects/glue/heavy_work.hpp"
#include "qzpyobjects/glue/members.hpp"
#include "qzpyobjects/glue/ref.hpp"

namespace qzpyobjects::m1 {
namespace {

using qzfastobjects::common::ByteSpan;
using qzfastobjects::common::Result;
namespace core = qzfastobjects::m1;

using SizeFor = Result<std::size_t, core::M1Error> (*)(std::size_t);
using CipherInto = Result<void, core::M1Error> (*)(ByteSpan, ByteSpan, std::span<std::uint8_t>);

// A failed decryption has wiped the result before it is dropped.
PyObject* cipher_into_new_bytes(ByteSpan in, ByteSpan key, SizeFor size_for, CipherInto cipher) {
    const auto size = size_for(in.size());
    if (!size) return glue::raise(size.error());
    glue::Ref out = glue::Ref::steal(PyBytes_FromStringAndSize(nullptr, static_cast<Py_ssize_t>(*size)));
    if (!out) return nullptr;
    const std::span<std::uint8_t> at(reinterpret_cast<std::uint8_t*>(PyBytes_AsString(out.get())), *size);
    const auto done = glue::heavy_work(std::max(in.size(), *size), [&] { return cipher(in, key, at); });
    if (!done) return glue::raise(done.error());
    return out.release();
}

constexpr auto decrypt = glue::function("m1_fast_decrypt", {"enc", "key"},
    "m1_fast_decrypt(enc, key)\n--\n\n"
    "Расшифровывает блоб m1 ключом key и возвращает исходные bytes.\n"
    "Неверный ключ или изменённый блоб дают ValueError.");

PyObject* m1_fast_decrypt(PyObject*, const glue::Args<decrypt>& args) {
    ByteSpan enc, key;
    if (!args.convert(enc, key)) return nullptr;
    return cipher_into_new_bytes(enc, key, core::decrypted_size, core::fast_decrypt_into);
}

constexpr auto encrypt = glue::function("m1_fast_encrypt", {"plain", "key"},
    "m1_fast_encrypt(plain, key)\n--\n\n"
    "Шифрует plain ключом key шифром m1 и возвращает блоб на 32 байта длиннее.\n"
    "Шифр детерминирован: одинаковые ключ и текст дают одинаковый блоб, поэтому\n"
    "равенство двух сообщений под одним ключом по блобам видно.");

PyObject* m1_fast_encrypt(PyObject*, const glue::Args<encrypt>& args) {
    ByteSpan plain, key;
    if (!args.convert(plain, key)) return nullptr;
    return cipher_into_new_bytes(plain, key, core::encrypted_size, core::fast_encrypt_into);
}

}  // namespace

PyMethodDef m1_fast_decrypt_function = glue::method_def<decrypt, m1_fast_decrypt>();
PyMethodDef m1_fast_encrypt_function = glue::method_def<encrypt, m1_fast_encrypt>();

}  // namespace qzpyobjects::m1
