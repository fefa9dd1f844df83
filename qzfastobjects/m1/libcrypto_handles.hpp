#pragma once
// libcrypto algorithms fetched once per process and cipher contexts kept per thread, so a
// call pays neither the provider lookup nor the context allocation.

#include <cstdint>

#include <openssl/evp.h>

namespace qzfastobjects::m1 {

enum class AeadKind : std::uint8_t { Aes256Gcm = 0, ChaCha20Poly1305 = 1 };

// Keccak[512] with the cSHAKE padding and extendable output; nullptr when no provider has it.
const EVP_MD* cshake256_md();

// nullptr when no provider has the cipher.
const EVP_CIPHER* aead_cipher(AeadKind kind);

// The calling thread's own context for `kind` (nullptr if it cannot be allocated). Users
// reset it when done, so it never keeps a key schedule between calls.
EVP_CIPHER_CTX* thread_aead_context(AeadKind kind);

}  // namespace qzfastobjects::m1
