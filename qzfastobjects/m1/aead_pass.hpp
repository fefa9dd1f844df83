#pragma once
// One AEAD pass (seal or open) through the calling thread's cached libcrypto context.
// Passes stream: m1 interleaves its two layers chunk by chunk so the data stays in cache.

#include <cstddef>
#include <cstdint>
#include <span>

#include <openssl/evp.h>

#include "qzfastobjects/common/bytes.hpp"
#include "qzfastobjects/common/result.hpp"
#include "qzfastobjects/m1/libcrypto_handles.hpp"
#include "qzfastobjects/m1/m1_error.hpp"

namespace qzfastobjects::m1 {

using common::ByteSpan;
using common::Result;

inline constexpr std::size_t kAeadKeyBytes = 32;
inline constexpr std::size_t kAeadNonceBytes = 12;
inline constexpr std::size_t kAeadTagBytes = 16;

class AeadPass {
public:
    enum class Direction { Seal, Open };

    // The pass holds the calling thread's cached context for its life and gives it back
    // reset, which wipes the expanded key and the MAC state.
    explicit AeadPass(AeadKind kind) : kind_(kind), context_(kind), ctx_(context_.get()) {}
    AeadPass(const AeadPass&) = delete;
    AeadPass& operator=(const AeadPass&) = delete;

    // A nonce of any length but 12 bytes is BadNonceLength; everything else that can go
    // wrong here is a libcrypto failure, reported as AuthenticationFailed.
    Result<void, M1Error> start(Direction direction, std::span<const std::uint8_t, kAeadKeyBytes> key,
                                ByteSpan nonce, ByteSpan aad);

    // Encrypts or decrypts `size` bytes; `in` and `out` are the same buffer or do not overlap.
    Result<void, M1Error> update(const std::uint8_t* in, std::uint8_t* out, std::size_t size);

    // Seal only: ends the pass and writes the 16-byte tag.
    Result<void, M1Error> finish_seal(std::uint8_t* tag);

    // Open only: ends the pass; AuthenticationFailed unless `tag` matches (constant time).
    Result<void, M1Error> finish_open(const std::uint8_t* tag);

private:
    AeadKind kind_;
    AeadContextLease context_;
    EVP_CIPHER_CTX* ctx_;  // null when no context could be made
};

}  // namespace qzfastobjects::m1
