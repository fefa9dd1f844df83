/*
 * Computes KMAC256 on top of the digest from cshake256_md by building the KMAC encodings itself.
 * BitLengthCode makes left_encode and right_encode of a bit length, and Absorber gathers those
 * codes, strings and zero padding into a staging buffer before handing them to the digest context,
 * keeping the first failure sticky. Kmac256Prefix::start absorbs two bytepad blocks: the function
 * name with the customisation, then the key. finish absorbs into a copy of that state and
 * finish_in_place into the state itself; both end in squeeze, which adds the data and
 * right_encode(8*L) and reads L bytes out.
 */
#include "qzfastobjects/m1/kmac256.hpp"

#include <algorithm>
#include <cstring>
#include <initializer_list>

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include "qzfastobjects/m1/libcrypto_handles.hpp"

namespace qzfastobjects::m1 {

namespace {

using common::Unexpected;

constexpr std::size_t kRate = 136;  // Keccak[512] rate in bytes, also the bytepad width
constexpr std::uint8_t kFunctionName[] = {'K', 'M', 'A', 'C'};

// left_encode / right_encode of a length in bits. The byte count times 8 can need 67 bits,
// so the value itself takes up to 9 bytes.
class BitLengthCode {
public:
    enum class Side { Left, Right };

    // Example: left_encode(136) is built from byte_count 17. The bit count is 136 = 0x88, so only
    // value[8] is nonzero, first is 8 and width is 1, giving 01 88. A zero count gives 01 00 on
    // the left and 00 01 on the right.
    BitLengthCode(std::uint64_t byte_count, Side side) {
        std::uint8_t value[9];
        // The top three bits of byte_count are lost by the shift below, so they go in their own
        // byte. For example, byte_count 2^61 gives value[0] = 1 with every other byte zero, which
        // encodes 2^64 bits.
        value[0] = static_cast<std::uint8_t>(byte_count >> 61);
        const std::uint64_t low = byte_count << 3;
        for (unsigned i = 1; i < 9; ++i) value[i] = static_cast<std::uint8_t>(low >> (8 * (8 - i)));
        unsigned first = 0;
        while (first < 8 && value[first] == 0) ++first;  // at least one byte, even for zero
        const auto width = static_cast<std::uint8_t>(9 - first);
        if (side == Side::Left) bytes_[size_++] = width;
        for (unsigned i = first; i < 9; ++i) bytes_[size_++] = value[i];
        if (side == Side::Right) bytes_[size_++] = width;
    }

    ByteSpan span() const { return {bytes_, size_}; }

private:
    // Nine value bytes plus the one width byte.
    std::uint8_t bytes_[10] = {};
    std::size_t size_ = 0;
};

// Feeds a digest context, gathering the many short pieces of the encodings into one
// update. The staging area sees key bytes, so it is wiped on the way out.
class Absorber {
public:
    explicit Absorber(EVP_MD_CTX* ctx) : ctx_(ctx) {}
    Absorber(const Absorber&) = delete;
    Absorber& operator=(const Absorber&) = delete;
    // Only the first used_ bytes can still hold unflushed input, because flush wipes what it hands
    // over. Bytes still staged here are wiped without being digested, so callers must flush first.
    ~Absorber() { OPENSSL_cleanse(staged_, used_); }

    // fed_ counts every byte, including those passed straight to the digest, so that bytepad can
    // measure its own length. A piece that does not fit in the free room forces a flush first,
    // which keeps the input in order. If the piece is also longer than the whole 272-byte buffer,
    // it then bypasses staging. Once ok_ is false, the && skips every later update.
    void feed(ByteSpan bytes) {
        fed_ += bytes.size();
        if (bytes.empty()) return;
        if (bytes.size() > sizeof staged_ - used_) {
            flush();
            if (bytes.size() > sizeof staged_) {
                ok_ = ok_ && EVP_DigestUpdate(ctx_, bytes.data(), bytes.size()) == 1;
                return;
            }
        }
        std::memcpy(staged_ + used_, bytes.data(), bytes.size());
        used_ += bytes.size();
    }

    // bytepad asks for at most 135 zeros. They are staged in chunks, with a flush whenever the
    // buffer is full.
    void feed_zeros(std::size_t count) {
        fed_ += count;
        while (count != 0) {
            if (used_ == sizeof staged_) flush();
            const std::size_t step = std::min(count, sizeof staged_ - used_);
            std::memset(staged_ + used_, 0, step);
            used_ += step;
            count -= step;
        }
    }

    void feed_encode_string(ByteSpan text) {
        feed(BitLengthCode(text.size(), BitLengthCode::Side::Left).span());
        feed(text);
    }

    // bytepad(pieces, 136) with each piece fed as encode_string.
    void feed_bytepad(std::initializer_list<ByteSpan> strings) {
        const std::uint64_t start = fed_;
        feed(BitLengthCode(kRate / 8, BitLengthCode::Side::Left).span());  // left_encode(136)
        for (ByteSpan text : strings) feed_encode_string(text);
        // Example: with an empty customisation, left_encode(136) is 2 bytes, encode_string("KMAC")
        // is 01 20 plus 4 bytes, and encode_string of the empty string is 01 00. That totals 10
        // bytes, so 126 zeros follow to reach 136.
        const std::size_t tail = static_cast<std::size_t>((fed_ - start) % kRate);
        if (tail != 0) feed_zeros(kRate - tail);
    }

    // Returns the sticky status, so a single check after the last feed covers every earlier
    // update.
    bool flush() {
        if (used_ != 0) ok_ = ok_ && EVP_DigestUpdate(ctx_, staged_, used_) == 1;
        OPENSSL_cleanse(staged_, used_);
        used_ = 0;
        return ok_;
    }

private:
    EVP_MD_CTX* ctx_;
    std::uint8_t staged_[2 * kRate];
    std::size_t used_ = 0;
    std::uint64_t fed_ = 0;
    bool ok_ = true;
};

}  // namespace

void Kmac256Prefix::ContextFree::operator()(evp_md_ctx_st* ctx) const {
    // Freeing clears the provider's Keccak state along with the context.
    EVP_MD_CTX_free(ctx);
}

Result<Kmac256Prefix, M1Error> Kmac256Prefix::start(ByteSpan key, ByteSpan custom) {
    const EVP_MD* md = cshake256_md();
    if (md == nullptr) return Unexpected(M1Error::AuthenticationFailed);
    Kmac256Prefix prefix(EVP_MD_CTX_new());
    if (!prefix.ctx_ || EVP_DigestInit_ex2(prefix.ctx_.get(), md, nullptr) != 1)
        return Unexpected(M1Error::AuthenticationFailed);
    // The customisation block must be absorbed before the key block; swapping the two calls
    // changes every output.
    Absorber absorber(prefix.ctx_.get());
    absorber.feed_bytepad({ByteSpan(kFunctionName), custom});
    absorber.feed_bytepad({key});
    // Without this flush, the tail of the key block would be wiped by the Absorber's destructor
    // and never reach the digest.
    if (!absorber.flush()) return Unexpected(M1Error::AuthenticationFailed);
    return prefix;
}

Result<void, M1Error> Kmac256Prefix::squeeze(EVP_MD_CTX* ctx, ByteSpan data, std::span<std::uint8_t> out) {
    Absorber absorber(ctx);
    absorber.feed(data);
    // The length is encoded from out.size() in bytes. For example, 16 output bytes give
    // right_encode(128) = 80 01.
    absorber.feed(BitLengthCode(out.size(), BitLengthCode::Side::Right).span());
    if (!absorber.flush()) return Unexpected(M1Error::AuthenticationFailed);
    // An empty output is the whole answer for L = 0; libcrypto need not be asked.
    if (!out.empty() && EVP_DigestFinalXOF(ctx, out.data(), out.size()) != 1) {
        // Leaves no partial output behind after a failed squeeze.
        OPENSSL_cleanse(out.data(), out.size());
        return Unexpected(M1Error::AuthenticationFailed);
    }
    return {};
}

Result<void, M1Error> Kmac256Prefix::finish(ByteSpan data, std::span<std::uint8_t> out) const {
    if (spent_) return Unexpected(M1Error::AuthenticationFailed);
    // Squeezing ends a digest, so finish works on a copy and leaves ctx_ able to serve further
    // outputs. The copy is freed when work goes out of scope.
    std::unique_ptr<evp_md_ctx_st, ContextFree> work(EVP_MD_CTX_new());
    if (!work || EVP_MD_CTX_copy_ex(work.get(), ctx_.get()) != 1)
        return Unexpected(M1Error::AuthenticationFailed);
    return squeeze(work.get(), data, out);
}

Result<void, M1Error> Kmac256Prefix::finish_in_place(ByteSpan data, std::span<std::uint8_t> out) {
    if (spent_) return Unexpected(M1Error::AuthenticationFailed);
    // spent_ is set before squeezing, so even a failed attempt leaves the prefix unusable.
    spent_ = true;
    return squeeze(ctx_.get(), data, out);
}

Result<Bytes, M1Error> kmac256(ByteSpan key, ByteSpan custom, ByteSpan data, std::size_t out_len) {
    Kmac256Prefix prefix = QZ_TRY(Kmac256Prefix::start(key, custom));
    Bytes out(out_len);
    QZ_TRY(prefix.finish_in_place(data, out));
    return out;
}

}  // namespace qzfastobjects::m1
