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

// Plain data without a destructor, so it stays readable while other thread-local objects
// are destroyed at thread exit; an m1 call from such a destructor then gets a fresh context.
struct ThreadContexts {
    EVP_CIPHER_CTX* by_kind[2];
    bool lent[2];
    bool torn_down;
};

thread_local ThreadContexts contexts = {{nullptr, nullptr}, {false, false}, false};

struct ThreadContextsTearDown {
    void arm() {}
    ~ThreadContextsTearDown() {
        for (unsigned i = 0; i < 2; ++i) {
            // A context still lent out is freed by its borrower when it comes back.
            if (!contexts.lent[i]) EVP_CIPHER_CTX_free(contexts.by_kind[i]);
            contexts.by_kind[i] = nullptr;
        }
        contexts.torn_down = true;
    }
};

thread_local ThreadContextsTearDown tear_down;

}  // namespace

const EVP_MD* cshake256_md() { return algorithms().cshake256; }

const EVP_CIPHER* aead_cipher(AeadKind kind) {
    const Algorithms& all = algorithms();
    return kind == AeadKind::Aes256Gcm ? all.aes256gcm : all.chacha20poly1305;
}

EVP_CIPHER_CTX* borrow_aead_context(AeadKind kind) {
    const auto index = static_cast<unsigned>(kind);
    if (contexts.torn_down || contexts.lent[index]) return EVP_CIPHER_CTX_new();
    EVP_CIPHER_CTX*& slot = contexts.by_kind[index];
    if (slot == nullptr) {
        tear_down.arm();  // the first use registers the thread-exit cleanup
        slot = EVP_CIPHER_CTX_new();
    }
    if (slot != nullptr) contexts.lent[index] = true;
    return slot;
}

void return_aead_context(AeadKind kind, EVP_CIPHER_CTX* ctx) {
    if (ctx == nullptr) return;
    const auto index = static_cast<unsigned>(kind);
    if (ctx == contexts.by_kind[index]) {
        EVP_CIPHER_CTX_reset(ctx);
        contexts.lent[index] = false;
    } else {
        EVP_CIPHER_CTX_free(ctx);  // resets as well
    }
}

}  // namespace qzfastobjects::m1
