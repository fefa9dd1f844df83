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

// Lends the calling thread's cached context for `kind`, or a fresh one while that is lent
// out already; nullptr if none can be allocated.
EVP_CIPHER_CTX* borrow_aead_context(AeadKind kind);

// Takes a borrowed context back. It is reset first, which wipes the key schedule and MAC
// state, so no context ever keeps key material between calls.
void return_aead_context(AeadKind kind, EVP_CIPHER_CTX* ctx);

}  // namespace qzfastobjects::m1
