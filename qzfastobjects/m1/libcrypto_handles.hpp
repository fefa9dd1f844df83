#pragma once
// libcrypto algorithms fetched once per process and cipher contexts kept per thread, so a
// call pays neither the provider lookup nor the context allocation.

#include <cstddef>
#include <cstdint>
#include <memory>

#include <openssl/evp.h>

#include "qzfastobjects/common/thread_lease.hpp"

namespace qzfastobjects::m1 {

enum class AeadKind : std::uint8_t { Aes256Gcm = 0, ChaCha20Poly1305 = 1 };

// Keccak[512] with the cSHAKE padding and extendable output; nullptr when no provider has it.
const EVP_MD* cshake256_md();

// nullptr when no provider has the cipher.
const EVP_CIPHER* aead_cipher(AeadKind kind);

// The thread's cipher contexts (common::ThreadLease), one per kind and indexed by it: m1
// runs a pass of each at once.
struct ThreadCipherContexts {
    struct Free {
        void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
    };
    using Object = std::unique_ptr<EVP_CIPHER_CTX, Free>;
    static constexpr std::size_t kSlots = 2;
    static Object make() { return Object(EVP_CIPHER_CTX_new()); }
    // Resetting wipes the key schedule and MAC state, so no kept context holds key material
    // between calls (freeing wipes them too).
    static bool settle(Object& ctx) { return ctx != nullptr && EVP_CIPHER_CTX_reset(ctx.get()) == 1; }
};

// Exclusive use of the calling thread's context for `kind` for one pass, or of a fresh one
// while that is lent out already.
class AeadContextLease {
public:
    explicit AeadContextLease(AeadKind kind) : lease_(static_cast<std::size_t>(kind)) {}

    // nullptr if no context could be made.
    EVP_CIPHER_CTX* get() const { return lease_.object().get(); }

private:
    common::ThreadLease<ThreadCipherContexts> lease_;
};

}  // namespace qzfastobjects::m1
