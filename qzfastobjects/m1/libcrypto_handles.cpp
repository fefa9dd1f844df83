#include "qzfastobjects/m1/libcrypto_handles.hpp"

namespace qzfastobjects::m1 {

namespace {

// The fetched algorithms live for the whole process on purpose: freeing them from a static
// destructor could run after libcrypto has already torn its providers down at exit.
struct Algorithms {
    EVP_MD* cshake256 = EVP_MD_fetch(nullptr, "KECCAK-KMAC-256", nullptr);
    EVP_CIPHER* aes256gcm = EVP_CIPHER_fetch(nullptr, "AES-256-GCM", nullptr);
    EVP_CIPHER* chacha20poly1305 = EVP_CIPHER_fetch(nullptr, "ChaCha20-Poly1305", nullptr);
};

const Algorithms& algorithms() {
    static const Algorithms* fetched = new Algorithms();
    return *fetched;
}

}  // namespace

const EVP_MD* cshake256_md() { return algorithms().cshake256; }

const EVP_CIPHER* aead_cipher(AeadKind kind) {
    const Algorithms& all = algorithms();
    return kind == AeadKind::Aes256Gcm ? all.aes256gcm : all.chacha20poly1305;
}

}  // namespace qzfastobjects::m1
