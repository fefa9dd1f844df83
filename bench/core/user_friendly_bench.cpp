// Base-62 text conversion of a short identifier and of a 64 KiB blob; the large size shows
// whether conversion stays sub-quadratic.
#include <benchmark/benchmark.h>

#include <random>

#include "qzfastobjects/user_friendly/codec.hpp"

namespace {

using qzfastobjects::common::Bytes;
namespace uf = qzfastobjects::user_friendly;

Bytes sample(std::size_t size) {
    std::mt19937_64 rng(1);
    Bytes out(size);
    for (auto& b : out) b = static_cast<std::uint8_t>(rng());
    out[0] |= 1;  // no leading zero byte
    return out;
}

void BM_UserFriendlyEncode(benchmark::State& state) {
    const Bytes data = sample(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(uf::encode_full(data));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

void BM_UserFriendlyDecode(benchmark::State& state) {
    const std::string text = uf::encode_full(sample(static_cast<std::size_t>(state.range(0))));
    for (auto _ : state) benchmark::DoNotOptimize(uf::decode(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

}  // namespace

BENCHMARK(BM_UserFriendlyEncode)->Arg(32)->Arg(64 * 1024);
BENCHMARK(BM_UserFriendlyDecode)->Arg(32)->Arg(64 * 1024);
