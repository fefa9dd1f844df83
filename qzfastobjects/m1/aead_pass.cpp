#include "qzfastobjects/m1/aead_pass.hpp"

#include <algorithm>
#include <climits>

namespace qzfastobjects::m1 {

namespace {

using common::Unexpected;

// libcrypto counts in int; longer inputs go in pieces of this size (a multiple of every
// block size involved, though both modes would accept any split).
constexpr std::size_t kLargestUpdate = std::size_t{1} << 30;
static_assert(kLargestUpdate <= INT_MAX);

Unexpected<M1Error> failed() { return Unexpected(M1Error::AuthenticationFailed); }

}  // namespace

Result<void, M1Error> AeadPass::start(Direction direction, std::span<const std::uint8_t, kAeadKeyBytes> key,
                                      ByteSpan nonce, ByteSpan aad) {
    if (nonce.size() != kAeadNonceBytes) return Unexpected(M1Error::BadNonceLength);
    const EVP_CIPHER* cipher = aead_cipher(kind_);
    if (cipher == nullptr || ctx_ == nullptr) return failed();
    const int encrypting = direction == Direction::Seal ? 1 : 0;
    // Both ciphers default to a 12-byte nonce, so key and nonce go in with one call.
    if (EVP_CipherInit_ex2(ctx_, cipher, key.data(), nonce.data(), encrypting, nullptr) != 1) return failed();
    for (std::size_t done = 0; done < aad.size();) {
        const std::size_t step = std::min(aad.size() - done, kLargestUpdate);
        int ignored = 0;
        if (EVP_CipherUpdate(ctx_, nullptr, &ignored, aad.data() + done, static_cast<int>(step)) != 1)
            return failed();
        done += step;
    }
    return {};
}

Result<void, M1Error> AeadPass::update(const std::uint8_t* in, std::uint8_t* out, std::size_t size) {
    if (ctx_ == nullptr) return failed();
    for (std::size_t done = 0; done < size;) {
        const std::size_t step = std::min(size - done, kLargestUpdate);
        int written = 0;
        if (EVP_CipherUpdate(ctx_, out + done, &written, in + done, static_cast<int>(step)) != 1 ||
            static_cast<std::size_t>(written) != step)
            return failed();
        done += step;
    }
    return {};
}

Result<void, M1Error> AeadPass::finish_seal(std::uint8_t* tag) {
    int written = 0;
    std::uint8_t none[1];
    if (ctx_ == nullptr || EVP_CipherFinal_ex(ctx_, none, &written) != 1 || written != 0 ||
        EVP_CIPHER_CTX_ctrl(ctx_, EVP_CTRL_AEAD_GET_TAG, static_cast<int>(kAeadTagBytes), tag) != 1)
        return failed();
    return {};
}

Result<void, M1Error> AeadPass::finish_open(const std::uint8_t* tag) {
    // The ctrl interface takes a mutable pointer although it only reads the tag.
    std::uint8_t expected[kAeadTagBytes];
    std::copy(tag, tag + kAeadTagBytes, expected);
    int written = 0;
    std::uint8_t none[1];
    if (ctx_ == nullptr ||
        EVP_CIPHER_CTX_ctrl(ctx_, EVP_CTRL_AEAD_SET_TAG, static_cast<int>(kAeadTagBytes), expected) != 1 ||
        EVP_CipherFinal_ex(ctx_, none, &written) != 1 || written != 0)
        return failed();
    return {};
}

}  // namespace qzfastobjects::m1
