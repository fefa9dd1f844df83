/*
 * Implements m1's seal and open by chaining two AeadPass objects. Encryption runs
 * ChaCha20-Poly1305 and then AES-256-GCM over each piece, encrypts the inner tag with the outer
 * layer, and appends the outer tag. Decryption runs the layers in the opposite order, recovers the
 * inner tag from the blob and checks both tags. Each call derives its keys, nonces and associated
 * data anew from the caller's key, after the sizes are checked.
 */
#include "qzfastobjects/m1/m1_cipher.hpp"

#include <algorithm>
#include <cstdint>

#include <openssl/crypto.h>

#include "qzfastobjects/m1/aead_pass.hpp"
#include "qzfastobjects/m1/m1_keys.hpp"

namespace qzfastobjects::m1 {

namespace {

using common::Unexpected;
using Direction = AeadPass::Direction;

// Both layers run over one piece before moving on, so the piece is still in L1/L2 cache
// for the second layer.
constexpr std::size_t kInterleaveBytes = 32 * 1024;

// Zeroes the output of a decryption unless it succeeded: unauthenticated plaintext must
// not stay in the caller's memory.
class WipeUnlessKept {
public:
    explicit WipeUnlessKept(std::span<std::uint8_t> out) : out_(out) {}
    WipeUnlessKept(const WipeUnlessKept&) = delete;
    WipeUnlessKept& operator=(const WipeUnlessKept&) = delete;
    ~WipeUnlessKept() {
        if (!kept_ && !out_.empty()) OPENSSL_cleanse(out_.data(), out_.size());
    }
    void keep() { kept_ = true; }

private:
    std::span<std::uint8_t> out_;
    bool kept_ = false;
};

// `first` from `in` into `out`, then `second` over `out` in place, one piece at a time.
Result<void, M1Error> run_layers(AeadPass& first, AeadPass& second, const std::uint8_t* in, std::uint8_t* out,
                                 std::size_t size) {
    // Example: a size of 100000 runs as pieces of 32768, 32768, 32768 and 1696 bytes. The second
    // layer reads and writes out in place, which AeadPass::update permits.
    for (std::size_t done = 0; done < size;) {
        const std::size_t step = std::min(size - done, kInterleaveBytes);
        QZ_TRY(first.update(in + done, out + done, step));
        QZ_TRY(second.update(out + done, out + done, step));
        done += step;
    }
    return {};
}

}  // namespace

Result<std::size_t, M1Error> encrypted_size(std::size_t plaintext_size) {
    // Example: 10 plaintext bytes give a 42-byte blob. The second test keeps the addition from
    // wrapping where size_t is narrower than the limit.
    if (plaintext_size > kM1MaxPlaintextBytes || plaintext_size > SIZE_MAX - kM1Overhead)
        return Unexpected(M1Error::AuthenticationFailed);
    return plaintext_size + kM1Overhead;
}

Result<std::size_t, M1Error> decrypted_size(std::size_t blob_size) {
    // The length is tested before subtracting, so the subtraction cannot wrap. A 31-byte blob
    // fails, and a 32-byte blob holds an empty plaintext.
    if (blob_size < kM1Overhead || blob_size - kM1Overhead > kM1MaxPlaintextBytes)
        return Unexpected(M1Error::AuthenticationFailed);
    return blob_size - kM1Overhead;
}

Result<void, M1Error> fast_encrypt_into(ByteSpan plaintext, ByteSpan key, std::span<std::uint8_t> out) {
    const std::size_t size = plaintext.size();
    // A wrong output size is rejected before any key work, and before anything is written.
    if (QZ_TRY(encrypted_size(size)) != out.size()) return Unexpected(M1Error::AuthenticationFailed);
    const M1Keys keys = QZ_TRY(derive_m1_keys(key));
    AeadPass inner(AeadKind::ChaCha20Poly1305);
    AeadPass outer(AeadKind::Aes256Gcm);
    // Both passes must be started before any data flows, because run_layers feeds them
    // alternately.
    QZ_TRY(inner.start(Direction::Seal, keys.inner_key, keys.inner_nonce, keys.aad));
    QZ_TRY(outer.start(Direction::Seal, keys.outer_key, keys.outer_nonce, keys.aad));

    std::uint8_t* at = out.data();
    QZ_TRY(run_layers(inner, outer, plaintext.data(), at, size));
    // The blob is laid out as the body, then the inner tag encrypted by the outer layer, then the
    // outer tag. For 10 plaintext bytes, these sit at bytes 0..9, 10..25 and 26..41, so the outer
    // tag also covers the inner tag.
    QZ_TRY(inner.finish_seal(at + size));
    QZ_TRY(outer.update(at + size, at + size, kAeadTagBytes));
    return outer.finish_seal(at + size + kAeadTagBytes);
}

Result<void, M1Error> fast_decrypt_into(ByteSpan blob, ByteSpan key, std::span<std::uint8_t> out) {
    const std::size_t size = QZ_TRY(decrypted_size(blob.size()));
    if (size != out.size()) return Unexpected(M1Error::AuthenticationFailed);
    const M1Keys keys = QZ_TRY(derive_m1_keys(key));
    AeadPass outer(AeadKind::Aes256Gcm);
    AeadPass inner(AeadKind::ChaCha20Poly1305);
    QZ_TRY(outer.start(Direction::Open, keys.outer_key, keys.outer_nonce, keys.aad));
    QZ_TRY(inner.start(Direction::Open, keys.inner_key, keys.inner_nonce, keys.aad));

    // Set up before the first write, so every early return from here on zeroes out.
    WipeUnlessKept wipe(out);
    QZ_TRY(run_layers(outer, inner, blob.data(), out.data(), size));
    std::uint8_t inner_tag[kAeadTagBytes];
    // The inner tag is decrypted into a stack array, never into the caller's buffer.
    QZ_TRY(outer.update(blob.data() + size, inner_tag, kAeadTagBytes));
    // Both tags are checked before anything is released; neither result says which failed.
    const bool outer_ok = outer.finish_open(blob.data() + size + kAeadTagBytes).has_value();
    const bool inner_ok = inner.finish_open(inner_tag).has_value();
    if (!outer_ok || !inner_ok) return Unexpected(M1Error::AuthenticationFailed);
    // Reached only when both tags matched, so only then does the plaintext stay in out.
    wipe.keep();
    return {};
}

Result<Bytes, M1Error> fast_encrypt(ByteSpan plaintext, ByteSpan key) {
    // Sized by encrypted_size; the into call then finds the size matching.
    Bytes blob(QZ_TRY(encrypted_size(plaintext.size())));
    QZ_TRY(fast_encrypt_into(plaintext, key, blob));
    return blob;
}

Result<Bytes, M1Error> fast_decrypt(ByteSpan blob, ByteSpan key) {
    Bytes plain(QZ_TRY(decrypted_size(blob.size())));
    QZ_TRY(fast_decrypt_into(blob, key, plain));
    return plain;
}

}  // namespace qzfastobjects::m1
