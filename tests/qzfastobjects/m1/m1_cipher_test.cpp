/*
 * Tests the two-layer deterministic cipher end to end: fast_encrypt and fast_decrypt (and their
 * _into forms) are checked against a hand-built reference, where an inner ChaCha20-Poly1305 pass
 * over the plaintext is sealed again by an outer AES-256-GCM pass, using keys, nonces and AAD from
 * derive_m1_keys. The reference is built from plain libcrypto calls through one_shot, so it shares
 * no code with AeadPass. Further tests cover size arithmetic and its limits, tampering,
 * truncation, wrong keys and refused oversized input. They also check that failed decryption
 * zeroes the output, that AeadPass checks its nonce length, and that the cached per-thread
 * contexts stay separate across passes, threads and thread-exit destructors.
 */
#include "qzfastobjects/m1/m1_cipher.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <string_view>
#include <thread>
#include <vector>

#include <openssl/evp.h>

#include "qzfastobjects/m1/aead_pass.hpp"
#include "qzfastobjects/m1/m1_error.hpp"
#include "qzfastobjects/m1/m1_keys.hpp"
#include "tests/qzfastobjects/support/thread_exit.hpp"

namespace {

using qzfastobjects::common::as_bytes;
using qzfastobjects::common::Bytes;
using qzfastobjects::common::ByteSpan;
using qzfastobjects::m1::AeadKind;
using qzfastobjects::m1::AeadPass;
using qzfastobjects::m1::decrypted_size;
using qzfastobjects::m1::derive_m1_keys;
using qzfastobjects::m1::encrypted_size;
using qzfastobjects::m1::fast_decrypt;
using qzfastobjects::m1::fast_decrypt_into;
using qzfastobjects::m1::fast_encrypt;
using qzfastobjects::m1::fast_encrypt_into;
using qzfastobjects::m1::kM1MaxPlaintextBytes;
using qzfastobjects::m1::M1Error;
using qzfastobjects::m1::M1Keys;
using qzfastobjects::m1::message;
using qzfastobjects::testing::ExitUse;
using qzfastobjects::testing::kExitUses;
using qzfastobjects::testing::used_at_thread_exit;

// Each seed always gives the same bytes, so any failing input can be reproduced; each byte is the
// low 8 bits of one 32-bit draw.
Bytes random_bytes(std::size_t size, unsigned seed) {
    std::mt19937 gen(seed);
    Bytes out(size);
    for (auto& b : out) b = static_cast<std::uint8_t>(gen());
    return out;
}

Bytes text_bytes(std::string_view text) {
    const ByteSpan span = as_bytes(text);
    return Bytes(span.begin(), span.end());
}

const Bytes kKey = text_bytes("correct horse battery staple");

// Records a failure but still returns an empty blob, so the calling test keeps running instead of
// dereferencing an empty result.
Bytes encrypt(ByteSpan plain, ByteSpan key) {
    auto blob = fast_encrypt(plain, key);
    EXPECT_TRUE(blob.has_value());
    return blob.has_value() ? *blob : Bytes{};
}

// ASSERT_FALSE returns only from this helper, so a blob that is wrongly accepted is reported
// without stopping the caller's loop.
void expect_rejected(ByteSpan blob, ByteSpan key) {
    const auto plain = fast_decrypt(blob, key);
    ASSERT_FALSE(plain.has_value()) << "blob of " << blob.size() << " bytes accepted";
    EXPECT_EQ(plain.error(), M1Error::AuthenticationFailed);
}

// One whole AEAD operation through plain libcrypto calls, independent of AeadPass.
// Seal returns ciphertext || tag; open takes it and returns the plaintext, or nothing.
Bytes one_shot(const EVP_CIPHER* cipher, bool seal, ByteSpan key, ByteSpan nonce, ByteSpan aad, ByteSpan in,
               bool* ok = nullptr) {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    // When opening, the input is ciphertext||tag, so the body is 16 bytes shorter; the input must
    // then hold at least 16 bytes. For example, sealing 17 bytes gives 33 bytes, and opening those
    // 33 gives 17 back.
    const std::size_t body = seal ? in.size() : in.size() - 16;
    Bytes out(body + 16);
    int n = 0;
    // The AAD goes in first with a null output buffer, as AEAD associated data must come before
    // any body bytes.
    bool good = EVP_CipherInit_ex2(ctx, cipher, key.data(), nonce.data(), seal, nullptr) == 1 &&
                EVP_CipherUpdate(ctx, nullptr, &n, aad.data(), static_cast<int>(aad.size())) == 1 &&
                EVP_CipherUpdate(ctx, out.data(), &n, in.data(), static_cast<int>(body)) == 1;
    if (seal) {
        // The tag is fetched into the 16 bytes that were reserved after the body.
        good = good && EVP_CipherFinal_ex(ctx, out.data() + body, &n) == 1 &&
               EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_GET_TAG, 16, out.data() + body) == 1;
    } else {
        // The tag has to be set before EVP_CipherFinal_ex, because that call is where the check
        // happens and fails on a mismatch.
        Bytes tag(in.end() - 16, in.end());
        good = good && EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_SET_TAG, 16, tag.data()) == 1 &&
               EVP_CipherFinal_ex(ctx, out.data() + body, &n) == 1;
        // Drops the 16-byte tag slot that was allocated in case of a seal.
        out.resize(body);
    }
    EVP_CIPHER_CTX_free(ctx);
    // With `ok` given, the caller decides what a failure means, and no gtest assertion is raised
    // here.
    if (ok != nullptr) *ok = good;
    else EXPECT_TRUE(good);
    return out;
}

const EVP_CIPHER* chacha() { return EVP_chacha20_poly1305(); }
const EVP_CIPHER* gcm() { return EVP_aes_256_gcm(); }

TEST(M1Error, Texts) {
    EXPECT_EQ(message(M1Error::AuthenticationFailed), "m1 AEAD authentication failed");
    EXPECT_EQ(message(M1Error::BadNonceLength), "m1 nonce length must be 12 bytes");
}

TEST(M1Cipher, RoundTripsAndBlobLength) {
    // Covers the empty key, a single zero byte, a text key and a long random key.
    const std::vector<Bytes> keys = {{}, {0x00}, kKey, random_bytes(500, 1)};
    // Sizes sit on both sides of 16-byte blocks, of 32768, and reach 1 MiB.
    for (std::size_t size : {0u, 1u, 15u, 16u, 17u, 4096u, 32768u, 32769u, 1u << 20}) {
        const Bytes plain = random_bytes(size, static_cast<unsigned>(size));
        for (const Bytes& key : keys) {
            SCOPED_TRACE(testing::Message() << size << " bytes, key of " << key.size());
            const Bytes blob = encrypt(plain, key);
            // The 32 extra bytes are two 16-byte tags, one for each layer.
            ASSERT_EQ(blob.size(), size + 32);
            const auto back = fast_decrypt(blob, key);
            ASSERT_TRUE(back.has_value());
            EXPECT_EQ(*back, plain);
        }
    }
}

TEST(M1Cipher, IsTheTwoLayersComposedByHand) {
    // Inner ChaCha20-Poly1305 over the plaintext, outer AES-256-GCM over inner ciphertext
    // and tag, both with the derived associated data; sizes cross the interleaving pieces.
    // Written into the caller's memory, every byte of it is written: it starts as garbage.
    const M1Keys keys = *derive_m1_keys(kKey);
    // 65503 and 65504 are 65536 minus 33 and minus 32, so the inner and outer sizes land on either
    // side of 65536.
    for (std::size_t size : {0u, 1u, 17u, 32767u, 32768u, 32769u, 65503u, 65504u, 65536u, 100000u}) {
        SCOPED_TRACE(size);
        const Bytes plain = random_bytes(size, 7);
        // The inner result is size+16 bytes, and the outer one wrapped around it is size+32.
        const Bytes inner = one_shot(chacha(), true, keys.inner_key, keys.inner_nonce, keys.aad, plain);
        const Bytes outer = one_shot(gcm(), true, keys.outer_key, keys.outer_nonce, keys.aad, inner);
        EXPECT_EQ(encrypt(plain, kKey), outer);
        // Filled with 0xA5 so that any byte left unwritten makes the comparison fail.
        Bytes blob(size + 32, 0xA5);
        ASSERT_TRUE(fast_encrypt_into(plain, kKey, blob).has_value());
        EXPECT_EQ(blob, outer);
        Bytes back(size, 0xA5);
        ASSERT_TRUE(fast_decrypt_into(outer, kKey, back).has_value());
        EXPECT_EQ(back, plain);
    }
}

TEST(M1Cipher, SizesAndTheirLimits) {
    using Max = std::uint64_t;
    // Each value_or fallback differs from the expected value, so a missing result fails the check.
    EXPECT_EQ(encrypted_size(0).value_or(0), 32u);
    EXPECT_EQ(decrypted_size(32).value_or(1), 0u);
    // 1000 − 32 = 968.
    EXPECT_EQ(decrypted_size(1000).value_or(0), 968u);
    // Only where size_t has 64 bits can the cap plus 33 be stated without the cast truncating it.
    if constexpr (sizeof(std::size_t) >= sizeof(Max)) {
        const auto max = static_cast<std::size_t>(kM1MaxPlaintextBytes);
        EXPECT_EQ(encrypted_size(max).value_or(0), max + 32);
        EXPECT_EQ(decrypted_size(max + 32).value_or(0), max);
        EXPECT_FALSE(encrypted_size(max + 1).has_value());
        EXPECT_FALSE(decrypted_size(max + 33).has_value());
    }
    EXPECT_FALSE(encrypted_size(SIZE_MAX).has_value());
    // SIZE_MAX − 31 plus 32 would wrap around to 0, so it must be refused rather than computed.
    EXPECT_FALSE(encrypted_size(SIZE_MAX - 31).has_value());
    EXPECT_FALSE(decrypted_size(SIZE_MAX).has_value());
    // No length below 32 can hold both tags; such lengths are refused with AuthenticationFailed,
    // not with a separate length error.
    for (std::size_t size = 0; size < 32; ++size) {
        const auto refused = decrypted_size(size);
        ASSERT_FALSE(refused.has_value());
        EXPECT_EQ(refused.error(), M1Error::AuthenticationFailed);
    }
}

TEST(M1Cipher, IntoAnotherOutputSizeWritesNothing) {
    const Bytes plain = random_bytes(40, 15);
    const Bytes blob = encrypt(plain, kKey);
    // 40 is the plaintext size and 72 = 40 + 32 is the blob size; the other values lie one off on
    // either side, plus 0.
    for (std::size_t size : {0u, 39u, 40u, 41u, 71u, 72u, 73u}) {
        SCOPED_TRACE(size);
        Bytes out(size, 0xA5);
        const auto sealed = fast_encrypt_into(plain, kKey, out);
        // The same buffer serves both calls; the untouched check runs only for sizes where both
        // calls must fail.
        const auto opened = fast_decrypt_into(blob, kKey, out);
        EXPECT_EQ(sealed.has_value(), size == 72);
        EXPECT_EQ(opened.has_value(), size == 40);
        if (size != 72 && size != 40) {
            EXPECT_EQ(sealed.error(), M1Error::AuthenticationFailed);
            EXPECT_EQ(opened.error(), M1Error::AuthenticationFailed);
            EXPECT_EQ(out, Bytes(size, 0xA5));
        }
    }
    // A blob too short for any plaintext leaves even an empty output alone.
    Bytes none;
    // 31 bytes is one short of the 32-byte minimum.
    EXPECT_FALSE(fast_decrypt_into(ByteSpan(blob).first(31), kKey, none).has_value());
}

TEST(M1Cipher, FailedDecryptionLeavesNoPlaintextBehind) {
    // The tags are checked once every piece is decrypted, so a refused blob has had its
    // whole output written; the caller's memory must not keep it. The sharpest case: an
    // outer layer rebuilt around a damaged inner tag, so the output is the real plaintext
    // and only the inner check refuses it.
    const M1Keys keys = *derive_m1_keys(kKey);
    const Bytes plain = random_bytes(100000, 16);
    const Bytes blob = encrypt(plain, kKey);
    // Opens only the outer layer, leaving the inner ciphertext||tag; flipping the last byte then
    // damages the inner tag.
    Bytes inner = one_shot(gcm(), false, keys.outer_key, keys.outer_nonce, keys.aad, blob);
    inner.back() ^= 1;
    Bytes outer_tag = blob, first_byte = blob;
    outer_tag.back() ^= 1;
    first_byte[0] ^= 1;
    Bytes other_key = kKey;
    other_key[0] ^= 1;
    const struct {
        const char* name;
        Bytes blob;
        // A reference is enough because kKey and other_key outlive the loop.
        const Bytes& key;
    } cases[] = {
        {"inner tag", one_shot(gcm(), true, keys.outer_key, keys.outer_nonce, keys.aad, inner), kKey},
        {"outer tag", outer_tag, kKey},
        {"first byte", first_byte, kKey},
        {"other key", blob, other_key},
    };
    for (const auto& c : cases) {
        // Pre-filled with 0xA5 so that all zeros afterwards can only come from the call itself.
        Bytes out(plain.size(), 0xA5);
        const auto opened = fast_decrypt_into(c.blob, c.key, out);
        ASSERT_FALSE(opened.has_value()) << c.name;
        EXPECT_EQ(opened.error(), M1Error::AuthenticationFailed) << c.name;
        EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](std::uint8_t b) { return b == 0; })) << c.name;
    }
}

TEST(M1Cipher, DeterministicAndKeyDependent) {
    const Bytes plain = random_bytes(100, 3);
    // The same key and plaintext always give the same blob, because nothing random is mixed in.
    EXPECT_EQ(encrypt(plain, kKey), encrypt(plain, kKey));
    EXPECT_EQ(encrypt({}, {}), encrypt({}, {}));
    Bytes other_key = kKey;
    other_key.back() ^= 1;
    EXPECT_NE(encrypt(plain, kKey), encrypt(plain, other_key));
    // The empty key and the one-byte key {0} must differ, so key length matters, not only its
    // content.
    EXPECT_NE(encrypt(plain, {}), encrypt(plain, Bytes{0}));
    // Nothing but the key is mixed in: equal plaintext prefixes give equal blob prefixes,
    // which is the price of a deterministic cipher.
    Bytes longer = plain;
    longer.push_back(0);
    const Bytes a = encrypt(plain, kKey), b = encrypt(longer, kKey);
    // Only the first 100 bytes are compared; from there on the tags differ.
    EXPECT_TRUE(std::equal(a.begin(), a.begin() + 100, b.begin()));
}

TEST(M1Cipher, EveryBitFlipIsRejected) {
    // For a short blob every bit of every region: the outer ciphertext over the inner
    // ciphertext, over the inner tag, and the outer tag.
    for (const Bytes& key : {Bytes{}, kKey}) {
        // 17 bytes give a 49-byte blob: bytes 0–16 are inner ciphertext, 17–32 the inner tag and
        // 33–48 the outer tag, which makes 392 single-bit flips per key.
        const Bytes plain = random_bytes(17, 5);
        const Bytes blob = encrypt(plain, key);
        for (std::size_t i = 0; i < blob.size(); ++i)
            for (int bit = 0; bit < 8; ++bit) {
                Bytes bad = blob;
                bad[i] ^= static_cast<std::uint8_t>(1u << bit);
                expect_rejected(bad, key);
            }
    }
    const Bytes plain = random_bytes(4096, 6);
    const Bytes blob = encrypt(plain, kKey);
    // The blob is 4128 bytes. 0–4095 is inner ciphertext, 4096–4111 the inner tag and 4112–4127
    // the outer tag; each region is hit at its edges.
    for (std::size_t i : {0u, 2048u, 4095u, 4096u, 4111u, 4112u, 4127u}) {
        Bytes bad = blob;
        bad[i] ^= 0x80;
        expect_rejected(bad, kKey);
    }
}

TEST(M1Cipher, InnerLayerIsCheckedOnItsOwn) {
    // Rebuild the outer layer around a damaged inner layer so that the outer tag is
    // valid: only the inner tag check can catch this.
    const M1Keys keys = *derive_m1_keys(kKey);
    const Bytes plain = random_bytes(64, 8);
    const Bytes blob = encrypt(plain, kKey);
    // Opening the outer layer leaves 64 ciphertext bytes plus the 16-byte inner tag.
    const Bytes inner = one_shot(gcm(), false, keys.outer_key, keys.outer_nonce, keys.aad, blob);
    ASSERT_EQ(inner.size(), plain.size() + 16);
    // 0 and 63 lie in the inner ciphertext, 64 and 79 in the inner tag.
    for (std::size_t i : {0u, 63u, 64u, 79u}) {
        Bytes bad_inner = inner;
        bad_inner[i] ^= 1;
        const Bytes rewrapped = one_shot(gcm(), true, keys.outer_key, keys.outer_nonce, keys.aad, bad_inner);
        expect_rejected(rewrapped, kKey);
    }
    // The same holds for an inner layer sealed with different associated data.
    Bytes other_aad(keys.aad.begin(), keys.aad.end());
    other_aad[0] ^= 1;
    const Bytes foreign = one_shot(chacha(), true, keys.inner_key, keys.inner_nonce, other_aad, plain);
    expect_rejected(one_shot(gcm(), true, keys.outer_key, keys.outer_nonce, keys.aad, foreign), kKey);
}

TEST(M1Cipher, CutExtendedAndShortBlobsAreRejected) {
    const Bytes blob = encrypt(random_bytes(40, 9), kKey);
    // Every proper prefix, from empty up to one byte short, must be refused.
    for (std::size_t size = 0; size < blob.size(); ++size)
        expect_rejected(ByteSpan(blob).first(size), kKey);
    // 71 is the last byte of the 72-byte blob.
    for (std::size_t drop : {0u, 20u, 40u, 71u}) {
        Bytes bad = blob;
        bad.erase(bad.begin() + static_cast<std::ptrdiff_t>(drop));
        expect_rejected(bad, kKey);
    }
    for (const Bytes& tail : {Bytes{0}, Bytes{0xFF}, Bytes(16, 0), Bytes(32, 7)}) {
        Bytes bad = blob;
        bad.insert(bad.end(), tail.begin(), tail.end());
        expect_rejected(bad, kKey);
    }
    // Anything below 32 bytes, under the empty key as well: the blob of the empty
    // plaintext under that key is the shortest valid blob of all.
    for (const Bytes& key : {Bytes{}, kKey})
        for (std::size_t size = 0; size < 32; ++size) {
            expect_rejected(Bytes(size, 0), key);
            expect_rejected(random_bytes(size, static_cast<unsigned>(size)), key);
        }
}

TEST(M1Cipher, WrongKeysAreRejected) {
    const Bytes plain = random_bytes(33, 10);
    const Bytes blob = encrypt(plain, kKey);
    // Covers the empty key, one byte short, one zero byte appended, and the first byte flipped.
    std::vector<Bytes> wrong = {{}, Bytes(kKey.begin(), kKey.end() - 1), kKey, kKey};
    wrong[2].push_back(0);
    wrong[3][0] ^= 0x01;
    for (const Bytes& key : wrong) expect_rejected(blob, key);
    // Checks the reverse of the empty-versus-{0} case: a blob made under the empty key must not
    // open under {0}.
    expect_rejected(encrypt(plain, {}), Bytes{0});
}

TEST(M1Cipher, OversizedInputsAreRefusedUpFront) {
    // The length check must come before any byte is read: the span below only claims the
    // memory it describes, and nothing may touch it.
    std::uint8_t tiny[1] = {0};
    // The span claims one byte past the cap over a one-byte array, so reading it would run out of
    // bounds; the refusal is reported as AuthenticationFailed.
    const ByteSpan huge_plain(tiny, static_cast<std::size_t>(kM1MaxPlaintextBytes + 1));
    const auto blob = fast_encrypt(huge_plain, kKey);
    ASSERT_FALSE(blob.has_value());
    EXPECT_EQ(blob.error(), M1Error::AuthenticationFailed);
    // cap + 33 is the blob that would decrypt to cap + 1 bytes.
    const ByteSpan huge_blob(tiny, static_cast<std::size_t>(kM1MaxPlaintextBytes + 33));
    expect_rejected(huge_blob, kKey);
}

TEST(AeadPass, NonceMustBeTwelveBytes) {
    const M1Keys keys = *derive_m1_keys(kKey);
    for (AeadKind kind : {AeadKind::Aes256Gcm, AeadKind::ChaCha20Poly1305})
        for (std::size_t size : {0u, 11u, 13u, 16u}) {
            AeadPass pass(kind);
            const Bytes nonce(size, 1);
            const auto started = pass.start(AeadPass::Direction::Seal, keys.inner_key, nonce, keys.aad);
            ASSERT_FALSE(started.has_value());
            EXPECT_EQ(started.error(), M1Error::BadNonceLength);
            EXPECT_EQ(message(started.error()), "m1 nonce length must be 12 bytes");
        }
}

TEST(AeadPass, TwoLivePassesOfOneKindStayApart) {
    // The second pass on a thread cannot share the cached context with the first.
    const M1Keys keys = *derive_m1_keys(kKey);
    const Bytes a = random_bytes(100, 12), b = random_bytes(100, 13);
    // 116 = 100 plaintext bytes + 16-byte tag.
    Bytes out_a(116), out_b(116);
    {
        // Both passes are alive at once with different keys and nonces; shared state would mix
        // their streams and spoil both results.
        AeadPass first(AeadKind::ChaCha20Poly1305), second(AeadKind::ChaCha20Poly1305);
        using D = AeadPass::Direction;
        ASSERT_TRUE(first.start(D::Seal, keys.inner_key, keys.inner_nonce, keys.aad).has_value());
        ASSERT_TRUE(second.start(D::Seal, keys.outer_key, keys.outer_nonce, keys.aad).has_value());
        // The first pass is split 50/50 around the second pass's single update, so their calls
        // interleave.
        ASSERT_TRUE(first.update(a.data(), out_a.data(), 50).has_value());
        ASSERT_TRUE(second.update(b.data(), out_b.data(), 100).has_value());
        ASSERT_TRUE(first.update(a.data() + 50, out_a.data() + 50, 50).has_value());
        ASSERT_TRUE(first.finish_seal(out_a.data() + 100).has_value());
        ASSERT_TRUE(second.finish_seal(out_b.data() + 100).has_value());
    }
    EXPECT_EQ(out_a, one_shot(chacha(), true, keys.inner_key, keys.inner_nonce, keys.aad, a));
    EXPECT_EQ(out_b, one_shot(chacha(), true, keys.outer_key, keys.outer_nonce, keys.aad, b));
    // And the cached context is usable again afterwards.
    EXPECT_EQ(*fast_decrypt(encrypt(a, kKey), kKey), a);
}

// A pass of one kind sealed through the thread's context, against libcrypto alone.
bool seals(AeadKind kind) {
    // Reports failure through its return value rather than through gtest assertions.
    const M1Keys keys = *derive_m1_keys(kKey);
    const Bytes plain = random_bytes(100, 14);
    Bytes out(116);
    {
        // The pass is scoped so that it is destroyed before the comparison below.
        AeadPass pass(kind);
        if (!pass.start(AeadPass::Direction::Seal, keys.inner_key, keys.inner_nonce, keys.aad) ||
            !pass.update(plain.data(), out.data(), plain.size()) || !pass.finish_seal(out.data() + 100))
            return false;
    }
    const EVP_CIPHER* cipher = kind == AeadKind::Aes256Gcm ? gcm() : chacha();
    bool good = false;
    // Passing &good keeps one_shot from raising a gtest failure itself.
    const Bytes expected = one_shot(cipher, true, keys.inner_key, keys.inner_nonce, keys.aad, plain, &good);
    return good && out == expected;
}

// Thread-exit destructors still get working contexts, whether they are destroyed before
// the thread's kept contexts or after them.
TEST(M1Cipher, WorksFromThreadExitDestructors) {
    const struct {
        const char* name;
        std::function<bool()> use;
    } resources[] = {
        {"AES-256-GCM", [] { return seals(AeadKind::Aes256Gcm); }},
        {"ChaCha20-Poly1305", [] { return seals(AeadKind::ChaCha20Poly1305); }},
        {"both layers",
         [] {
             const Bytes plain = {1, 2, 3};
             const auto blob = fast_encrypt(plain, kKey);
             return blob && fast_decrypt(*blob, kKey).value_or(Bytes{}) == plain;
         }},
    };
    // Each resource is tried with every entry of kExitUses and must return true each time.
    for (const auto& resource : resources)
        for (ExitUse when : kExitUses)
            EXPECT_TRUE(used_at_thread_exit(when, resource.use)) << resource.name << ", " << when;
}

TEST(M1Cipher, ThreadsKeepTheirOwnContexts) {
    const Bytes plain = random_bytes(70000, 11);
    // The reference blob is made on the main thread; every thread must reproduce it byte for byte.
    const Bytes expected = encrypt(plain, kKey);
    std::vector<std::thread> threads;
    // Each thread only increments its own slot, and the slots are read only after join.
    std::vector<int> failures(8, 0);
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 20; ++round) {
                const auto blob = fast_encrypt(plain, kKey);
                if (!blob.has_value() || *blob != expected) ++failures[t];
                const auto back = fast_decrypt(expected, kKey);
                if (!back.has_value() || *back != plain) ++failures[t];
                Bytes bad = expected;
                // Rounds 0–19 each flip a different leading byte of the 70032-byte blob.
                bad[static_cast<std::size_t>(round)] ^= 1;
                if (fast_decrypt(bad, kKey).has_value()) ++failures[t];
            }
        });
    for (auto& thread : threads) thread.join();
    for (int t = 0; t < 8; ++t) EXPECT_EQ(failures[t], 0) << "thread " << t;
}

}  // namespace
