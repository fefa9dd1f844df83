#include "qzfastobjects/m1/m1_keys.hpp"

#include <algorithm>

#include <openssl/crypto.h>

#include "qzfastobjects/m1/kmac256.hpp"

namespace qzfastobjects::m1 {

namespace {

using common::Unexpected;

constexpr std::size_t kJoinedBytes = 16 + 16;  // V1 then V2; also A alone
constexpr std::size_t kNonceCustomBytes = kM1KeyBytes + 32;  // a layer key then A

// Stack bytes that are wiped when they go out of scope, whichever way that happens.
template <std::size_t N>
struct Secret {
    std::array<std::uint8_t, N> bytes{};
    Secret() = default;
    Secret(const Secret&) = delete;
    Secret& operator=(const Secret&) = delete;
    ~Secret() { OPENSSL_cleanse(bytes.data(), N); }
    std::uint8_t* data() { return bytes.data(); }
    ByteSpan span() const { return bytes; }
};

// The schedule once the prefixes under customisations K and V1 exist: they are shared with
// the computation of V1 and V2, so each is absorbed once per call. Both are spent here.
Result<M1Keys, M1Error> schedule_from(Kmac256Prefix& under_k, Kmac256Prefix& under_v1,
                                      ByteSpan key, ByteSpan v1, ByteSpan v2) {
    M1Keys keys;
    Secret<kJoinedBytes> v1_v2;
    std::copy(v1.begin(), v1.end(), v1_v2.data());
    std::copy(v2.begin(), v2.end(), v1_v2.data() + v1.size());
    const ByteSpan joined = v1_v2.span().first(v1.size() + v2.size());

    Secret<32> a;
    QZ_TRY(under_k.finish_in_place(joined, a.bytes));
    {
        Kmac256Prefix under_a = QZ_TRY(Kmac256Prefix::start(key, a.span()));
        QZ_TRY(under_a.finish_in_place(key, keys.aad));
    }
    QZ_TRY(under_v1.finish_in_place(a.span(), keys.inner_key));
    {
        Kmac256Prefix under_v2 = QZ_TRY(Kmac256Prefix::start(key, v2));
        QZ_TRY(under_v2.finish_in_place(a.span(), keys.outer_key));
    }

    Secret<kNonceCustomBytes> layer_key_a;
    std::copy(a.bytes.begin(), a.bytes.end(), layer_key_a.data() + kM1KeyBytes);
    std::copy(keys.inner_key.begin(), keys.inner_key.end(), layer_key_a.data());
    {
        Kmac256Prefix under = QZ_TRY(Kmac256Prefix::start(key, layer_key_a.span()));
        QZ_TRY(under.finish_in_place(v1, keys.inner_nonce));
    }
    std::copy(keys.outer_key.begin(), keys.outer_key.end(), layer_key_a.data());
    {
        Kmac256Prefix under = QZ_TRY(Kmac256Prefix::start(key, layer_key_a.span()));
        QZ_TRY(under.finish_in_place(v2, keys.outer_nonce));
    }
    return keys;
}

}  // namespace

M1Keys::~M1Keys() { OPENSSL_cleanse(this, sizeof *this); }

Result<M1Keys, M1Error> m1_key_schedule(ByteSpan key, ByteSpan v1, ByteSpan v2) {
    if (v1.size() != kM1SeedBytes || v2.size() != kM1SeedBytes)
        return Unexpected(M1Error::AuthenticationFailed);
    Kmac256Prefix under_k = QZ_TRY(Kmac256Prefix::start(key, key));
    Kmac256Prefix under_v1 = QZ_TRY(Kmac256Prefix::start(key, v1));
    return schedule_from(under_k, under_v1, key, v1, v2);
}

Result<M1Keys, M1Error> derive_m1_keys(ByteSpan key) {
    Secret<kM1SeedBytes> v1;
    Secret<kM1SeedBytes> v2;
    Kmac256Prefix under_k = QZ_TRY(Kmac256Prefix::start(key, key));
    QZ_TRY(under_k.finish(key, v1.bytes));
    Kmac256Prefix under_v1 = QZ_TRY(Kmac256Prefix::start(key, v1.span()));
    QZ_TRY(under_v1.finish(key, v2.bytes));
    return schedule_from(under_k, under_v1, key, v1.span(), v2.span());
}

}  // namespace qzfastobjects::m1
