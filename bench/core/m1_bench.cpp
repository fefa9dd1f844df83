// m1 (into a new buffer, and into one made once) against one pass of each of its layers
// through libcrypto on the same buffer, and the key schedule on its own, which is the fixed
// cost of every call.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include <openssl/evp.h>

#include "qzfastobjects/m1/kmac256.hpp"
#include "qzfastobjects/m1/m1_cipher.hpp"
#include "qzfastobjects/m1/m1_keys.hpp"

namespace {

using qzfastobjects::common::Bytes;
namespace m1 = qzfastobjects::m1;

Bytes filled(std::size_t size, std::uint8_t seed) {
    Bytes out(size);
    for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<std::uint8_t>(seed + i * 31);
    return out;
}

const Bytes kKey = filled(32, 1);

void BM_M1Encrypt(benchmark::State& state) {
    const Bytes plain = filled(static_cast<std::size_t>(state.range(0)), 2);
    for (auto _ : state) {
        auto blob = m1::fast_encrypt(plain, kKey);
        benchmark::DoNotOptimize(blob);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

void BM_M1Decrypt(benchmark::State& state) {
    const Bytes blob = *m1::fast_encrypt(filled(static_cast<std::size_t>(state.range(0)), 2), kKey);
    for (auto _ : state) {
        auto plain = m1::fast_decrypt(blob, kKey);
        benchmark::DoNotOptimize(plain);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

// Into a buffer made once, as the module writes into the bytes object it hands out: the
// cipher alone, beside the single layers below, which write into their buffer likewise.
void BM_M1EncryptInto(benchmark::State& state) {
    const Bytes plain = filled(static_cast<std::size_t>(state.range(0)), 2);
    Bytes blob(plain.size() + 32);
    for (auto _ : state) {
        auto done = m1::fast_encrypt_into(plain, kKey, blob);
        benchmark::DoNotOptimize(done);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

void BM_M1DecryptInto(benchmark::State& state) {
    const Bytes blob = *m1::fast_encrypt(filled(static_cast<std::size_t>(state.range(0)), 2), kKey);
    Bytes plain(blob.size() - 32);
    for (auto _ : state) {
        auto done = m1::fast_decrypt_into(blob, kKey, plain);
        benchmark::DoNotOptimize(done);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

// One seal with a context and cipher made once, as a caller tuned for a single layer would.
void single_layer_seal(benchmark::State& state, const char* name) {
    EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, name, nullptr);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    const Bytes plain = filled(static_cast<std::size_t>(state.range(0)), 2);
    const Bytes key = filled(32, 3), nonce = filled(12, 4), aad = filled(16, 5);
    Bytes out(plain.size() + 16);
    for (auto _ : state) {
        int n = 0;
        EVP_EncryptInit_ex2(ctx, cipher, key.data(), nonce.data(), nullptr);
        EVP_EncryptUpdate(ctx, nullptr, &n, aad.data(), static_cast<int>(aad.size()));
        EVP_EncryptUpdate(ctx, out.data(), &n, plain.data(), static_cast<int>(plain.size()));
        EVP_EncryptFinal_ex(ctx, out.data() + plain.size(), &n);
        EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_GET_TAG, 16, out.data() + plain.size());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
    EVP_CIPHER_CTX_free(ctx);
    EVP_CIPHER_free(cipher);
}

void BM_Aes256GcmSeal(benchmark::State& state) { single_layer_seal(state, "AES-256-GCM"); }
void BM_ChaCha20Poly1305Seal(benchmark::State& state) { single_layer_seal(state, "ChaCha20-Poly1305"); }

void BM_M1KeyDerivation(benchmark::State& state) {
    const Bytes key = filled(static_cast<std::size_t>(state.range(0)), 6);
    for (auto _ : state) {
        auto keys = m1::derive_m1_keys(key);
        benchmark::DoNotOptimize(keys);
    }
}

void BM_Kmac256(benchmark::State& state) {
    for (auto _ : state) {
        auto out = m1::kmac256(kKey, kKey, kKey, 32);
        benchmark::DoNotOptimize(out);
    }
}

void sizes(benchmark::internal::Benchmark* b) { b->Arg(1024)->Arg(16 * 1024)->Arg(64 * 1024)->Arg(1024 * 1024); }

BENCHMARK(BM_M1Encrypt)->Apply(sizes);
BENCHMARK(BM_M1Decrypt)->Apply(sizes);
BENCHMARK(BM_M1EncryptInto)->Apply(sizes);
BENCHMARK(BM_M1DecryptInto)->Apply(sizes);
BENCHMARK(BM_Aes256GcmSeal)->Apply(sizes);
BENCHMARK(BM_ChaCha20Poly1305Seal)->Apply(sizes);
BENCHMARK(BM_M1KeyDerivation)->Arg(0)->Arg(32)->Arg(200);
BENCHMARK(BM_Kmac256);

}  // namespace
