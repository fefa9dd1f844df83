/*
 * Checks the m1 KMAC256 and its reusable Kmac256Prefix against fixed samples and against a
 * separate reference sponge built in this file. The reference is first tied to libcrypto's
 * SHAKE256 through its empty-N-and-S path, and only then used as the oracle for the later sweeps.
 * Those sweeps pick key, customisation, data and output lengths that land just before, on and just
 * after the 136-byte block edges. The prefix test absorbs the key and customisation once, finishes
 * many times from that state, and then checks that finish_in_place uses the state up.
 */
#include "qzfastobjects/m1/kmac256.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <openssl/evp.h>

#include "tests/qzfastobjects/support/hex.hpp"

namespace {

using qzfastobjects::common::as_bytes;
using qzfastobjects::common::Bytes;
using qzfastobjects::common::ByteSpan;
using qzfastobjects::m1::kmac256;
using qzfastobjects::m1::Kmac256Prefix;

// Byte i is first + i, wrapped by the uint8 cast, so counting(3, 0xFE) gives FE FF 00.
Bytes counting(std::size_t size, std::uint8_t first = 0) {
    Bytes out(size);
    for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<std::uint8_t>(first + i);
    return out;
}

// A second, deliberately naive cSHAKE256 written from FIPS 202 and SP 800-185 alone, with
// the round constants and rotation offsets generated rather than copied, so it shares
// nothing with libcrypto or with the code under test.
namespace reference {

// The sponge rate in bytes: the 200-byte state minus a 64-byte capacity. It is also the bytepad
// width used by kmac256 and cshake256.
constexpr std::size_t kRate = 136;

// The n == 0 guard is needed because shifting a 64-bit value right by 64 is undefined.
std::uint64_t rotl(std::uint64_t v, unsigned n) { return n == 0 ? v : (v << n) | (v >> (64 - n)); }

// Starting from 1, an 8-bit register is stepped t mod 255 times, shifting left and XORing in 0x71
// whenever the top bit falls out, and the low bit is returned. For example, t = 0 gives 1. The
// reduction mod 255 is safe because the sequence repeats every 255 steps.
bool rc_bit(unsigned t) {
    std::uint8_t r = 1;
    for (unsigned i = 0; i < t % 255; ++i) r = static_cast<std::uint8_t>((r & 0x80) ? (r << 1) ^ 0x71 : r << 1);
    return r & 1;
}

// Rotation offsets are generated by walking (x, y) to (y, 2x+3y mod 5) from (1, 0) and assigning
// triangular numbers mod 64; lane (0, 0) is never visited and keeps 0. Each of the 24 rounds then
// mixes in column parities, rotates every lane and moves it to a new position, applies the
// nonlinear row step, and sets round-constant bits 2^j - 1 for j from 0 to 6. Lanes are indexed x
// + 5y.
void keccak_f1600(std::uint64_t a[25]) {
    unsigned offsets[25] = {};
    for (unsigned t = 0, x = 1, y = 0; t < 24; ++t) {
        offsets[x + 5 * y] = ((t + 1) * (t + 2) / 2) % 64;
        const unsigned nx = y, ny = (2 * x + 3 * y) % 5;
        x = nx;
        y = ny;
    }
    for (unsigned round = 0; round < 24; ++round) {
        std::uint64_t c[5], b[25];
        for (unsigned x = 0; x < 5; ++x) c[x] = a[x] ^ a[x + 5] ^ a[x + 10] ^ a[x + 15] ^ a[x + 20];
        for (unsigned x = 0; x < 5; ++x)
            for (unsigned y = 0; y < 5; ++y) a[x + 5 * y] ^= c[(x + 4) % 5] ^ rotl(c[(x + 1) % 5], 1);
        for (unsigned x = 0; x < 5; ++x)
            for (unsigned y = 0; y < 5; ++y) b[y + 5 * ((2 * x + 3 * y) % 5)] = rotl(a[x + 5 * y], offsets[x + 5 * y]);
        for (unsigned x = 0; x < 5; ++x)
            for (unsigned y = 0; y < 5; ++y)
                a[x + 5 * y] = b[x + 5 * y] ^ (~b[(x + 1) % 5 + 5 * y] & b[(x + 2) % 5 + 5 * y]);
        for (unsigned j = 0; j < 7; ++j)
            if (rc_bit(j + 7 * round)) a[0] ^= std::uint64_t{1} << ((1u << j) - 1);
    }
}

// Padding appends the domain byte, fills with zeros up to a multiple of the rate and sets the top
// bit of the last byte. A 135-byte message therefore puts the domain byte and 0x80 in one byte,
// while 136 bytes force a second block. Bytes are absorbed little-endian into the lanes, with one
// permutation per block; output is squeezed a rate at a time with a permutation between blocks and
// stops at exactly out_len, so 0 returns empty.
Bytes sponge(Bytes message, std::uint8_t domain_pad, std::size_t out_len) {
    message.push_back(domain_pad);
    while (message.size() % kRate != 0) message.push_back(0);
    message.back() |= 0x80;
    std::uint64_t a[25] = {};
    for (std::size_t block = 0; block < message.size(); block += kRate) {
        for (std::size_t i = 0; i < kRate; ++i) a[i / 8] ^= std::uint64_t{message[block + i]} << (8 * (i % 8));
        keccak_f1600(a);
    }
    Bytes out;
    while (true) {
        for (std::size_t i = 0; i < kRate; ++i) {
            if (out.size() == out_len) return out;
            out.push_back(static_cast<std::uint8_t>(a[i / 8] >> (8 * (i % 8))));
        }
        keccak_f1600(a);
    }
}

// Writes minimal big-endian digits, at least one byte even for 0, then puts the digit count before
// (left) or after them. For example, 0 left-encoded is 01 00, and 512 right-encoded is 02 00 02.
Bytes encode(std::uint64_t x, bool left) {
    Bytes digits;
    do {
        digits.insert(digits.begin(), static_cast<std::uint8_t>(x));
        x >>= 8;
    } while (x != 0);
    const auto n = static_cast<std::uint8_t>(digits.size());
    if (left) digits.insert(digits.begin(), n);
    else digits.push_back(n);
    return digits;
}

void add(Bytes& out, const Bytes& piece) { out.insert(out.end(), piece.begin(), piece.end()); }

// The prefix is the bit length, not the byte length, so a 3-byte string starts 01 18.
Bytes encode_string(ByteSpan s) {
    Bytes out = encode(8 * s.size(), true);
    out.insert(out.end(), s.begin(), s.end());
    return out;
}

// With w = 136 the output starts 01 88 and is zero-padded to a whole number of blocks, so whatever
// follows begins on a block edge.
Bytes bytepad(const Bytes& x, std::size_t w) {
    Bytes out = encode(w, true);
    add(out, x);
    while (out.size() % w != 0) out.push_back(0);
    return out;
}

// With both N and S empty this is plain SHAKE256 with domain byte 0x1F, which is the path the
// library cross-check uses. Otherwise the encoded N and S are padded to a full block ahead of x,
// and 0x04 is used.
Bytes cshake256(ByteSpan x, std::size_t out_len, ByteSpan n, ByteSpan s) {
    if (n.empty() && s.empty()) return sponge(Bytes(x.begin(), x.end()), 0x1F, out_len);  // SHAKE256
    Bytes prefix = encode_string(n);
    add(prefix, encode_string(s));
    Bytes message = bytepad(prefix, kRate);
    message.insert(message.end(), x.begin(), x.end());
    return sponge(message, 0x04, out_len);
}

// Absorbs the bytepadded key, then the data, then the output length in bits right-encoded, so
// different output lengths give unrelated outputs.
Bytes kmac256(ByteSpan key, ByteSpan custom, ByteSpan data, std::size_t out_len) {
    Bytes x = bytepad(encode_string(key), kRate);
    x.insert(x.end(), data.begin(), data.end());
    add(x, encode(8 * out_len, false));
    return cshake256(x, out_len, as_bytes("KMAC"), custom);
}

}  // namespace reference

// Squeezes out_len bytes through the EVP XOF finaliser. The EXPECT checks record a failed call
// without stopping the loop that calls this.
Bytes library_shake256(ByteSpan data, std::size_t out_len) {
    Bytes out(out_len);
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    EXPECT_EQ(EVP_DigestInit_ex2(ctx, EVP_shake256(), nullptr), 1);
    EXPECT_EQ(EVP_DigestUpdate(ctx, data.data(), data.size()), 1);
    EXPECT_EQ(EVP_DigestFinalXOF(ctx, out.data(), out.size()), 1);
    EVP_MD_CTX_free(ctx);
    return out;
}

// The key is 32 bytes counting up from 0x40, the data counts up from 0, and 64 bytes are
// requested. Both m1 and the reference must match every expected digest.
TEST(Kmac256, PublishedSamples) {
    // SP 800-185 KMAC256 samples #4 to #6: key 40..5F, L = 512 bits.
    struct Sample {
        const char* name;
        std::size_t data_size;
        std::string_view custom;
        std::string_view expected;
    };
    const Sample samples[] = {
        {"#4", 4, "My Tagged Application",
         "20C570C31346F703C9AC36C61C03CB64C3970D0CFC787E9B79599D273A68D2F7"
         "F69D4CC3DE9D104A351689F27CF6F5951F0103F33F4F24871024D9C27773A8DD"},
        {"#5", 200, "",
         "75358CF39E41494E949707927CEE0AF20A3FF553904C86B08F21CC414BCFD691"
         "589D27CF5E15369CBBFF8B9A4C2EB17800855D0235FF635DA82533EC6B759B69"},
        {"#6", 200, "My Tagged Application",
         "B58618F71F92E1D56C1B8C55DDD7CD188B97B4CA4D99831EB2699A837DA2E4D9"
         "70FBACFDE50033AEA585F1A2708510C32D07880801BD182898FE476876FC8965"},
    };
    const Bytes key = counting(32, 0x40);
    for (const Sample& sample : samples) {
        SCOPED_TRACE(sample.name);
        const Bytes data = counting(sample.data_size);
        const auto got = kmac256(key, as_bytes(sample.custom), data, 64);
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(*got, qzfastobjects::testing::hex(sample.expected));
        EXPECT_EQ(reference::kmac256(key, as_bytes(sample.custom), data, 64), qzfastobjects::testing::hex(sample.expected));
    }
}

// Data sizes 135, 136 and 137 straddle the padding edge, and output lengths 136 and 300 force
// extra squeeze permutations.
TEST(Kmac256, ReferenceSpongeIsShake256) {
    // With empty N and S, cSHAKE256 is SHAKE256, which libcrypto has on its own: this ties
    // the reference permutation to an outside implementation before it judges anything.
    for (std::size_t size : {0u, 1u, 135u, 136u, 137u, 500u})
        for (std::size_t out_len : {1u, 32u, 136u, 300u}) {
            const Bytes data = counting(size, 7);
            EXPECT_EQ(reference::cshake256(data, out_len, {}, {}), library_shake256(data, out_len))
                << size << " " << out_len;
        }
}

// The key block holds a 2-byte bytepad header, a 3-byte bit-length header once the key is 32 bytes
// or more, and the key itself: 130 bytes fill 135, 131 fill exactly 136 and 132 spill into a
// second block. The customisation block also holds 6 bytes of encoded "KMAC", so custom sizes 124,
// 125 and 126 land on 135, 136 and 137.
TEST(Kmac256, AcceptsEveryKeyAndCustomisationLength) {
    // m1 passes the caller's key as both key and customisation, so empty, tiny and long
    // values must work; the lengths straddle the 136-byte bytepad block edges.
    const std::size_t key_sizes[] = {0, 1, 3, 4, 31, 32, 130, 131, 132, 136, 300};
    const std::size_t custom_sizes[] = {0, 1, 16, 64, 124, 125, 126, 136, 600};
    const Bytes data = counting(16, 9);
    for (std::size_t key_size : key_sizes)
        for (std::size_t custom_size : custom_sizes) {
            const Bytes key = counting(key_size, 1);
            const Bytes custom = counting(custom_size, 200);
            const auto got = kmac256(key, custom, data, 32);
            ASSERT_TRUE(got.has_value());
            EXPECT_EQ(*got, reference::kmac256(key, custom, data, 32)) << key_size << " " << custom_size;
        }
}

// The data starts on a block edge, after the bytepadded key and prefix. With out_len 32 the
// right-encoded length takes 3 bytes, so 133 bytes of data fill the block exactly and push the
// domain byte into a new block. 300000 bytes exercise many blocks.
TEST(Kmac256, DataAndOutputLengths) {
    const Bytes key = counting(32, 0x40);
    const Bytes custom = counting(16);
    for (std::size_t data_size : {0u, 1u, 133u, 134u, 135u, 136u, 137u, 272u, 1000u, 300000u})
        for (std::size_t out_len : {0u, 1u, 12u, 16u, 32u, 136u, 137u, 300u}) {
            const Bytes data = counting(data_size, 3);
            const auto got = kmac256(key, custom, data, out_len);
            ASSERT_TRUE(got.has_value());
            EXPECT_EQ(*got, reference::kmac256(key, custom, data, out_len)) << data_size << " " << out_len;
        }
}

TEST(Kmac256, OutputLengthIsPartOfTheInput) {
    // L is absorbed, so a shorter output is not a prefix of a longer one.
    const Bytes key = counting(5);
    const Bytes data = counting(5);
    // The key doubles as the customisation here; only the output length differs between the two
    // calls.
    const Bytes longer = *kmac256(key, key, data, 32);
    const Bytes shorter = *kmac256(key, key, data, 16);
    EXPECT_NE(Bytes(longer.begin(), longer.begin() + 16), shorter);
}

// finish must leave the absorbed key and customisation state reusable, which the second round of
// the same data sizes confirms against fresh one-shot results.
TEST(Kmac256Prefix, FinishesRepeatedlyFromTheSameState) {
    const Bytes key = counting(40, 2);
    const Bytes custom = counting(20, 90);
    auto prefix = Kmac256Prefix::start(key, custom);
    ASSERT_TRUE(prefix.has_value());
    for (int round = 0; round < 2; ++round)
        for (std::size_t data_size : {0u, 16u, 32u, 200u}) {
            const Bytes data = counting(data_size, 11);
            Bytes out(32);
            ASSERT_TRUE(prefix->finish(data, out).has_value());
            EXPECT_EQ(out, *kmac256(key, custom, data, 32));
        }
    Bytes last(20);
    // Here the customisation bytes serve as data, with a 20-byte output. This call takes the
    // state, so both kinds of finish afterwards must report failure.
    ASSERT_TRUE(prefix->finish_in_place(custom, last).has_value());
    EXPECT_EQ(last, *kmac256(key, custom, custom, 20));
    // The state is gone now; a further finish must fail rather than squeeze garbage.
    EXPECT_FALSE(prefix->finish(custom, last).has_value());
    EXPECT_FALSE(prefix->finish_in_place(custom, last).has_value());
}

}  // namespace
