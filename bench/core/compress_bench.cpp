// compress_body and decompress_body against libzstd called directly on the same bodies:
// what the wrappers add (checks, the thread context, the exact-size buffer, the survey of
// block headers that bounds what a frame may claim) should stay within a few percent of
// the library's own time.

#include <benchmark/benchmark.h>
#include <zstd.h>

#include <cstdint>
#include <string>

#include "qzfastobjects/compress/compress_body.hpp"
#include "qzfastobjects/compress/decompress_body.hpp"
#include "sample_text.hpp"

using namespace qzfastobjects;
using namespace qzfastobjects::compress;

namespace {

Bytes frame_of(const Bytes& body) {
    Bytes frame;
    if (!compress_body({1, 0, 0, 0}, body, frame)) std::abort();
    return frame;
}

void BM_CompressBody(benchmark::State& state) {
    const Bytes body = bench::sample_text(static_cast<std::size_t>(state.range(0)));
    Bytes out;
    for (auto _ : state) {
        out.clear();
        if (!compress_body({1, 0, 0, 0}, body, out)) state.SkipWithError("compress_body failed");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}

void BM_CompressZstdDirect(benchmark::State& state) {
    const Bytes body = bench::sample_text(static_cast<std::size_t>(state.range(0)));
    Bytes out(ZSTD_compressBound(body.size()));
    for (auto _ : state) {
        const std::size_t written = ZSTD_compress(out.data(), out.size(), body.data(), body.size(), 1);
        if (ZSTD_isError(written)) state.SkipWithError("ZSTD_compress failed");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}

// The library with one context reused for every body, as a server compressing many small
// bodies would call it.
void BM_CompressZstdReusedContext(benchmark::State& state) {
    const Bytes body = bench::sample_text(static_cast<std::size_t>(state.range(0)));
    Bytes out(ZSTD_compressBound(body.size()));
    ZSTD_CCtx* cctx = ZSTD_createCCtx();
    ZSTD_CCtx_setParameter(cctx, ZSTD_c_compressionLevel, 1);
    for (auto _ : state) {
        const std::size_t written = ZSTD_compress2(cctx, out.data(), out.size(), body.data(), body.size());
        if (ZSTD_isError(written)) state.SkipWithError("ZSTD_compress2 failed");
        benchmark::DoNotOptimize(out.data());
    }
    ZSTD_freeCCtx(cctx);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}

void BM_DecompressBody(benchmark::State& state) {
    const Bytes frame = frame_of(bench::sample_text(static_cast<std::size_t>(state.range(0))));
    for (auto _ : state) {
        auto out = decompress_body(frame);
        if (!out) state.SkipWithError("decompress_body failed");
        benchmark::DoNotOptimize(out->data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * state.range(0)));
}

// The library the way a careful caller would use it: a reused context and a fresh buffer
// of the declared size per body, as decompress_body must hand out an owned buffer.
void BM_DecompressZstdDirect(benchmark::State& state) {
    const Bytes frame = frame_of(bench::sample_text(static_cast<std::size_t>(state.range(0))));
    ZSTD_DCtx* dctx = ZSTD_createDCtx();
    for (auto _ : state) {
        Bytes out(ZSTD_getFrameContentSize(frame.data(), frame.size()));
        const std::size_t written = ZSTD_decompressDCtx(dctx, out.data(), out.size(), frame.data(), frame.size());
        if (ZSTD_isError(written)) state.SkipWithError("ZSTD_decompressDCtx failed");
        benchmark::DoNotOptimize(out.data());
    }
    ZSTD_freeDCtx(dctx);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * state.range(0)));
}

// Decoding into a buffer the caller already has, as a binding filling its own bytes
// object would: decompress_body without making and zeroing the buffer.
void BM_DecompressInto(benchmark::State& state) {
    const Bytes frame = frame_of(bench::sample_text(static_cast<std::size_t>(state.range(0))));
    Bytes out(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        const auto size = one_shot_size(frame);
        if (!size || *size != out.size() || !decompress_into(frame, out)) state.SkipWithError("decompress_into failed");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * state.range(0)));
}

// The headers-only bound a caller asks before deciding whether decoding is heavy work:
// to be set against decoding the same body.
void BM_ExpectedOutput(benchmark::State& state) {
    const Bytes frame = frame_of(bench::sample_text(static_cast<std::size_t>(state.range(0))));
    for (auto _ : state) benchmark::DoNotOptimize(expected_output(frame));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * state.range(0)));
}

// The streaming path, for bodies above the one-shot limit or without a declared size: each
// block goes through the decoder's ring and is copied out, which is what decoding every large
// body through a window of history would cost against BM_DecompressBody.
void BM_DecompressBodyStreamed(benchmark::State& state) {
    const Bytes body = bench::sample_text(static_cast<std::size_t>(state.range(0)));
    ZSTD_CCtx* cctx = ZSTD_createCCtx();
    ZSTD_CCtx_setParameter(cctx, ZSTD_c_contentSizeFlag, 0);
    Bytes frame(ZSTD_compressBound(body.size()));
    frame.resize(ZSTD_compress2(cctx, frame.data(), frame.size(), body.data(), body.size()));
    ZSTD_freeCCtx(cctx);
    for (auto _ : state) {
        auto out = decompress_body(frame);
        if (!out) state.SkipWithError("decompress_body failed");
        benchmark::DoNotOptimize(out->data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}

}  // namespace

// Compare with --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true.
BENCHMARK(BM_CompressBody)->Arg(16 << 10)->Arg(1 << 20);
BENCHMARK(BM_CompressZstdDirect)->Arg(16 << 10)->Arg(1 << 20);
BENCHMARK(BM_CompressZstdReusedContext)->Arg(16 << 10)->Arg(1 << 20);
BENCHMARK(BM_DecompressBody)->Arg(16 << 10)->Arg(1 << 20)->Arg(64 << 20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecompressZstdDirect)->Arg(16 << 10)->Arg(1 << 20)->Arg(64 << 20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecompressInto)->Arg(16 << 10)->Arg(1 << 20)->Arg(64 << 20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ExpectedOutput)->Arg(16 << 10)->Arg(1 << 20)->Arg(64 << 20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecompressBodyStreamed)->Arg(16 << 10)->Arg(1 << 20)->Arg(64 << 20)->Unit(benchmark::kMicrosecond);
