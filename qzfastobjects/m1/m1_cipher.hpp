#pragma once
// m1: a deterministic two-layer authenticated cipher. ChaCha20-Poly1305 seals the
// plaintext, AES-256-GCM seals that result; keys, nonces and associated data all come from
// the caller's key (see m1_keys.hpp). Blob = outer ciphertext || outer tag, exactly 32 bytes
// longer than the plaintext; no nonce is stored, so a blob depends only on key and plaintext.

#include <cstdint>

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

// The blob for `plaintext` under `key` (any length, the empty key included). A plaintext
// above kM1MaxPlaintextBytes is AuthenticationFailed.
Result<Bytes, M1Error> fast_encrypt(ByteSpan plaintext, ByteSpan key);

// The plaintext of `blob`. Every failure (wrong key, any altered, cut or extended blob,
// anything shorter than 32 bytes) is AuthenticationFailed, and no plaintext is returned.
Result<Bytes, M1Error> fast_decrypt(ByteSpan blob, ByteSpan key);

}  // namespace qzfastobjects::m1
