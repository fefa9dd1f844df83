// What the body container costs over the codec it wraps: an STP of a ~1 KB document
// written and read against encode_value/decode_value of the same value, and a 1 MB text
// ITP with its default zstd compression against compress_body alone.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "qzfastobjects/body/temp_data_object.hpp"
#include "qzfastobjects/compress/compress_body.hpp"
#include "qzfastobjects/intype/default_compression.hpp"
#include "qzfastobjects/serialization/decoder.hpp"
#include "qzfastobjects/serialization/encoder.hpp"
#include "sample_document.hpp"

namespace {

using namespace qzfastobjects;
using namespace qzfastobjects::body;
namespace ser = qzfastobjects::serialization;

using bench::integer;
using bench::text;
// Every benchmark in this file measures this one shared value, so the STP rows and the plain codec
// rows work on the same content.
const Value& document() { return bench::sample_document(); }

// 1 MB of text that compresses the way prose does: words from a small vocabulary in a
// pseudo-random order.
const Bytes& text_body() {
    // The lambda runs once, on the first call; every later call returns the same bytes without
    // building them again.
    static const Bytes body = [] {
        static const char* words[] = {"the", "body", "of", "a", "request", "travels", "as", "one", "container",
                                      "whose", "payload", "runs", "to", "its", "end", "compressed", "or", "not"};
        Bytes out;
        out.reserve(1 << 20);
        // A fixed seed gives the same text on every run, so figures from separate runs compare.
        std::uint32_t state = 12345;
        while (out.size() < (1u << 20)) {
            // A linear congruential step; the unsigned 32-bit arithmetic wraps modulo 2^32 by
            // definition.
            state = state * 1'103'515'245u + 12'345u;
            // The word comes from bits 16 and up, because the low bits of such a generator repeat
            // with short periods.
            const std::string_view word = words[(state >> 16) % std::size(words)];
            out.insert(out.end(), word.begin(), word.end());
            // Roughly one separator in eleven is a newline, and the rest are spaces.
            out.push_back((state >> 8) % 11 == 0 ? '\n' : ' ');
        }
        // The last word can overshoot the limit, so the body is trimmed to exactly 1,048,576
        // bytes.
        out.resize(1 << 20);
        return out;
    }();
    return body;
}

// The size is kept from the last pass only, which is enough because every pass encodes the same
// value to the same length.
void BM_EncodeValue(benchmark::State& state) {
    std::size_t size = 0;
    for (auto _ : state) {
        auto bytes = ser::encode_value_to_vec(document());
        size = bytes->size();
        benchmark::DoNotOptimize(bytes);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

void BM_StpSerialize(benchmark::State& state) {
    // The STP is built outside the loop, so only to_wire is timed.
    const TempDataObject body = Stp{PackedValue(document()), 0, std::nullopt};
    std::size_t size = 0;
    for (auto _ : state) {
        auto bytes = body.to_wire();
        // The rate is counted over the whole wire output, container included, not over the bare
        // encoded value.
        size = bytes->bytes().size();
        benchmark::DoNotOptimize(bytes);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

void BM_DecodeValue(benchmark::State& state) {
    // The value is encoded once before timing; only decoding runs in the loop.
    const Bytes bytes = *ser::encode_value_to_vec(document());
    for (auto _ : state) {
        // decode_value advances pos, so it must start again at zero on every pass.
        std::size_t pos = 0;
        auto value = ser::decode_value(bytes.data(), bytes.size(), pos);
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void BM_StpDeserialize(benchmark::State& state) {
    // The wire bytes come from the same STP as BM_StpSerialize and are made once, so only
    // from_bytes is timed.
    const Bytes bytes = **TempDataObject(Stp{PackedValue(document()), 0, std::nullopt}).to_bytes();
    for (auto _ : state) {
        auto body = TempDataObject::from_bytes(bytes);
        benchmark::DoNotOptimize(body);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void BM_CompressBody(benchmark::State& state) {
    // The compression settings the ITP would choose for itself, so this row and BM_ItpSerialize do
    // the same codec work.
    const auto info = intype::default_compression(Interpretator::standard(9));
    for (auto _ : state) {
        // The output buffer is made fresh on every pass, so each compression starts empty and its
        // allocation is timed.
        Bytes out;
        benchmark::DoNotOptimize(compress::compress_body(info, text_body(), out));
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text_body().size()));
}

void BM_ItpSerialize(benchmark::State& state) {
    // The rate below uses the uncompressed 1 MiB, the same base as BM_CompressBody, so the two
    // rows compare directly.
    const TempDataObject body = Itp::make(Interpretator::standard(9), text_body());
    for (auto _ : state) {
        auto bytes = body.to_wire();
        benchmark::DoNotOptimize(bytes);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text_body().size()));
}

// On a shared machine the fastest repetition is the steadiest figure for a comparison:
// run with --benchmark_repetitions and read the "min" rows side by side.
double fastest(const std::vector<double>& times) { return *std::min_element(times.begin(), times.end()); }

BENCHMARK(BM_EncodeValue)->ComputeStatistics("min", fastest);
BENCHMARK(BM_StpSerialize)->ComputeStatistics("min", fastest);
BENCHMARK(BM_DecodeValue)->ComputeStatistics("min", fastest);
BENCHMARK(BM_StpDeserialize)->ComputeStatistics("min", fastest);
// Compressing 1 MiB takes milliseconds, so the two compression rows report in that unit.
BENCHMARK(BM_CompressBody)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);
BENCHMARK(BM_ItpSerialize)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);

}  // namespace
