#pragma once
// The m1 key schedule: everything both layers need, derived from the caller's key alone
// with KMAC256, so a blob carries no nonce and the same key and plaintext give the same blob.

#include <array>
#include <cstddef>
#include <cstdint>

#include "qzfastobjects/common/bytes.hpp"
#include "qzfastobjects/common/result.hpp"
#include "qzfastobjects/m1/m1_error.hpp"

namespace qzfastobjects::m1 {

using common::ByteSpan;
using common::Result;

inline constexpr std::size_t kM1KeyBytes = 32;
inline constexpr std::size_t kM1NonceBytes = 12;
inline constexpr std::size_t kM1AadBytes = 16;
inline constexpr std::size_t kM1SeedBytes = 16;  // V1 and V2

// Every copy wipes itself when it goes away.
struct M1Keys {
    std::array<std::uint8_t, kM1KeyBytes> inner_key{};    // ChaCha20-Poly1305
    std::array<std::uint8_t, kM1KeyBytes> outer_key{};    // AES-256-GCM
    std::array<std::uint8_t, kM1NonceBytes> inner_nonce{};
    std::array<std::uint8_t, kM1NonceBytes> outer_nonce{};
    std::array<std::uint8_t, kM1AadBytes> aad{};  // associated data of both layers

    M1Keys() = default;
    M1Keys(const M1Keys&) = default;
    M1Keys& operator=(const M1Keys&) = default;
    ~M1Keys();
};

// The keys for master key `key` and the two 16-byte seeds V1 = KMAC256(K, K, K, 16) and
// V2 = KMAC256(K, V1, K, 16) (arguments: key, customisation, data, length).
Result<M1Keys, M1Error> m1_key_schedule(ByteSpan key, ByteSpan v1, ByteSpan v2);

// V1, V2 and the schedule in one go, as both cipher directions need them.
Result<M1Keys, M1Error> derive_m1_keys(ByteSpan key);

}  // namespace qzfastobjects::m1
