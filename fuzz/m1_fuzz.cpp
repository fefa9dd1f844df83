// Hostile blobs and keys through m1: decryption must refuse anything it did not make (a
// forgery here would mean a broken tag check) and leave no plaintext of it behind, and what
// it did make must come back whole.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "qzfastobjects/m1/m1_cipher.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qzfastobjects::m1;
    if (size == 0) return 0;
    // First byte: how much of the rest is the key.
    const std::size_t key_size = std::min<std::size_t>(data[0], size - 1);
    const ByteSpan key(data + 1, key_size);
    const ByteSpan rest(data + 1 + key_size, size - 1 - key_size);

    // Opened into memory that starts as garbage: a refused blob must leave it zeroed.
    Bytes opened(decrypted_size(rest.size()).value_or(0), 0xA5);
    const auto opening = fast_decrypt_into(rest, key, opened);
    if (opening.has_value()) {
        // Only a blob m1 itself made may open: re-encrypting must give the same bytes.
        const auto again = fast_encrypt(opened, key);
        if (!again.has_value() || Bytes(rest.begin(), rest.end()) != *again) std::abort();
    } else if (opening.error() != M1Error::AuthenticationFailed) {
        std::abort();
    } else if (std::any_of(opened.begin(), opened.end(), [](std::uint8_t b) { return b != 0; })) {
        std::abort();
    }

    const auto blob = fast_encrypt(rest, key);
    if (!blob.has_value() || blob->size() != rest.size() + 32) std::abort();
    const auto back = fast_decrypt(*blob, key);
    if (!back.has_value() || *back != Bytes(rest.begin(), rest.end())) std::abort();
    return 0;
}
