#include "qzfastobjects/m1/m1_cipher.hpp"

#include <algorithm>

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

// Wipes a plaintext buffer unless it was handed to the caller: an unauthenticated
// decryption must not linger in freed memory.
class WipeUnlessKept {
public:
    explicit WipeUnlessKept(Bytes& buffer) : buffer_(buffer) {}
    WipeUnlessKept(const WipeUnlessKept&) = delete;
    WipeUnlessKept& operator=(const WipeUnlessKept&) = delete;
    ~WipeUnlessKept() {
        if (!kept_ && !buffer_.empty()) OPENSSL_cleanse(buffer_.data(), buffer_.size());
    }
    void keep() { kept_ = true; }

private:
    Bytes& buffer_;
    bool kept_ = false;
};

}  // namespace

Result<Bytes, M1Error> fast_encrypt(ByteSpan plaintext, ByteSpan key) {
    if (plaintext.size() > kM1MaxPlaintextBytes) return Unexpected(M1Error::AuthenticationFailed);
    const M1Keys keys = QZ_TRY(derive_m1_keys(key));
    AeadPass inner(AeadKind::ChaCha20Poly1305);
    AeadPass outer(AeadKind::Aes256Gcm);
    QZ_TRY(inner.start(Direction::Seal, keys.inner_key, keys.inner_nonce, keys.aad));
    QZ_TRY(outer.start(Direction::Seal, keys.outer_key, keys.outer_nonce, keys.aad));

    const std::size_t size = plaintext.size();
    Bytes blob(size + kM1Overhead);
    std::uint8_t* out = blob.data();
    for (std::size_t done = 0; done < size;) {
        const std::size_t step = std::min(size - done, kInterleaveBytes);
        QZ_TRY(inner.update(plaintext.data() + done, out + done, step));
        QZ_TRY(outer.update(out + done, out + done, step));
        done += step;
    }
    QZ_TRY(inner.finish_seal(out + size));
    QZ_TRY(outer.update(out + size, out + size, kAeadTagBytes));
    QZ_TRY(outer.finish_seal(out + size + kAeadTagBytes));
    return blob;
}

Result<Bytes, M1Error> fast_decrypt(ByteSpan blob, ByteSpan key) {
    if (blob.size() < kM1Overhead || blob.size() > kM1MaxPlaintextBytes + kM1Overhead)
        return Unexpected(M1Error::AuthenticationFailed);
    const M1Keys keys = QZ_TRY(derive_m1_keys(key));
    AeadPass outer(AeadKind::Aes256Gcm);
    AeadPass inner(AeadKind::ChaCha20Poly1305);
    QZ_TRY(outer.start(Direction::Open, keys.outer_key, keys.outer_nonce, keys.aad));
    QZ_TRY(inner.start(Direction::Open, keys.inner_key, keys.inner_nonce, keys.aad));

    const std::size_t size = blob.size() - kM1Overhead;
    Bytes plain(size + kAeadTagBytes);  // the inner tag lands behind the plaintext
    WipeUnlessKept wipe(plain);
    std::uint8_t* out = plain.data();
    for (std::size_t done = 0; done < size;) {
        const std::size_t step = std::min(size - done, kInterleaveBytes);
        QZ_TRY(outer.update(blob.data() + done, out + done, step));
        QZ_TRY(inner.update(out + done, out + done, step));
        done += step;
    }
    QZ_TRY(outer.update(blob.data() + size, out + size, kAeadTagBytes));
    // Both tags are checked before anything is released; neither result says which failed.
    const bool outer_ok = outer.finish_open(blob.data() + size + kAeadTagBytes).has_value();
    const bool inner_ok = inner.finish_open(out + size).has_value();
    if (!outer_ok || !inner_ok) return Unexpected(M1Error::AuthenticationFailed);
    plain.resize(size);
    wipe.keep();
    return plain;
}

}  // namespace qzfastobjects::m1
