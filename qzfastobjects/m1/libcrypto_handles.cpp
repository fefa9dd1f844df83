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

struct ThreadContexts {
    EVP_CIPHER_CTX* by_kind[2] = {nullptr, nullptr};

    ThreadContexts() = default;
    ThreadContexts(const ThreadContexts&) = delete;
    ThreadContexts& operator=(const ThreadContexts&) = delete;
    ~ThreadContexts() {
        for (EVP_CIPHER_CTX* ctx : by_kind) EVP_CIPHER_CTX_free(ctx);
    }
};

}  // namespace

const EVP_MD* cshake256_md() { return algorithms().cshake256; }

const EVP_CIPHER* aead_cipher(AeadKind kind) {
    const Algorithms& all = algorithms();
    return kind == AeadKind::Aes256Gcm ? all.aes256gcm : all.chacha20poly1305;
}

EVP_CIPHER_CTX* thread_aead_context(AeadKind kind) {
    thread_local ThreadContexts contexts;
    EVP_CIPHER_CTX*& slot = contexts.by_kind[static_cast<unsigned>(kind)];
    if (slot == nullptr) slot = EVP_CIPHER_CTX_new();
    return slot;
}

}  // namespace qzfastobjects::m1
