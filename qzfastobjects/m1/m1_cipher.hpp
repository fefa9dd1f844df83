#pragma once
// m1: a deterministic two-layer authenticated cipher. ChaCha20-Poly1305 seals the
// plaintext, AES-256-GCM seals that result; keys, nonces and associated data all come from
// the caller's key (see m1_keys.hpp). Blob = outer ciphertext || outer tag, exactly 32 bytes
// longer than the plaintext; no nonce is stored, so a blob depends only on key and plaintext.

#include <cstddef>
#include <cstdint>
#include <span>

#include "qzfastobjects/common/bytes.hpp"
#include "qzfastobjects/common/result.hpp"
#include "qzfastobjects/m1/m1_error.hpp"

namespace qzfastobjects::m1 {

using common::ByteSpan;
using common::Bytes;
using common::Result;

inline constexpr std::uint64_t kM1Overhead = 32;

// GCM's 32-bit block counter covers 2^32 - 2 blocks, 2^36 - 32 bytes of outer plaintext;
// that plaintext carries the 16-byte inner tag.
inline constexpr std::uint64_t kM1MaxPlaintextBytes = (std::uint64_t{1} << 36) - 32 - 16;

// The sizes of a blob and of its plaintext. A plaintext above kM1MaxPlaintextBytes, or a
// blob shorter than 32 bytes or longer than any blob can be, is AuthenticationFailed.
Result<std::size_t, M1Error> encrypted_size(std::size_t plaintext_size);
Result<std::size_t, M1Error> decrypted_size(std::size_t blob_size);

// Writes the blob for `plaintext` under `key` (any length, the empty key included) into
// `out`, which must not overlap the arguments. The sizes are checked before anything is
// written: `out` of any size but encrypted_size(plaintext.size()) is AuthenticationFailed.
// A failure leaves ciphertext in `out`, never plaintext.
Result<void, M1Error> fast_encrypt_into(ByteSpan plaintext, ByteSpan key, std::span<std::uint8_t> out);

// Writes the plaintext of `blob` into `out`, of exactly decrypted_size(blob.size()) bytes
// and not overlapping the arguments; sizes are checked as above. Every failure (wrong key,
// any altered, cut or extended blob, anything shorter than 32 bytes) is
// AuthenticationFailed and leaves `out` zeroed if anything was written to it: the caller's
// memory never keeps unauthenticated plaintext.
Result<void, M1Error> fast_decrypt_into(ByteSpan blob, ByteSpan key, std::span<std::uint8_t> out);

// The same into a new buffer.
Result<Bytes, M1Error> fast_encrypt(ByteSpan plaintext, ByteSpan key);
Result<Bytes, M1Error> fast_decrypt(ByteSpan blob, ByteSpan key);

}  // namespace qzfastobjects::m1
