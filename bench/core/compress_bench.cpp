// compress_body and decompress_body against libzstd called directly on the same bodies:
// what the wrappers add (checks, the thread context, the exact-size buffer) should stay
// within a few percent of the library's own time.

#include <benchmark/benchmark.h>
#include <zstd.h>

#include <cstdint>
#include <string>

#include "qzfastobjects/compress/compress_body.hpp"
#include "qzfastobjects/compress/decompress_body.hpp"

using namespace qzfastobjects;
using namespace qzfastobjects::compress;

namespace {

// Text-like data that compresses about as well as a typical body: words from a small
// vocabulary in a pseudo-random order, with numbers in between.
Bytes body_of(std::size_t size) {
    static const char* const words[] = {"request", "response", "cookie", "frame",  "header", "payload",
                                        "domain",  "client",   "server", "stream", "value",  "object"};
    std::string text;
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    while (text.size() < size) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        text += words[(state >> 33) % 12];
        text += ' ';
        if ((state >> 40) % 5 == 0) text += std::to_string((state >> 20) % 100000) + ", ";
    }
    text.resize(size);
    return Bytes(text.begin(), text.end());
}

Bytes frame_of(const Bytes& body) {
    Bytes frame;
    if (!compress_body({1, 0, 0, 0}, body, frame)) std::abort();
    return frame;
}

void BM_CompressBody(benchmark::State& state) {
    const Bytes body = body_of(static_cast<std::size_t>(state.range(0)));
    Bytes out;
    for (auto _ : state) {
        out.clear();
        if (!compress_body({1, 0, 0, 0}, body, out)) state.SkipWithError("compress_body failed");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}

void BM_CompressZstdDirect(benchmark::State& state) {
    const Bytes body = body_of(static_cast<std::size_t>(state.range(0)));
    Bytes out(ZSTD_compressBound(body.size()));
    for (auto _ : state) {
        const std::size_t written = ZSTD_compress(out.data(), out.size(), body.data(), body.size(), 1);
        if (ZSTD_isError(written)) state.SkipWithError("ZSTD_compress failed");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}

void BM_DecompressBody(benchmark::State& state) {
    const Bytes frame = frame_of(body_of(static_cast<std::size_t>(state.range(0))));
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
    const Bytes frame = frame_of(body_of(static_cast<std::size_t>(state.range(0))));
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

// The streaming path, for bodies above the one-shot limit or without a declared size.
void BM_DecompressBodyStreamed(benchmark::State& state) {
    const Bytes body = body_of(static_cast<std::size_t>(state.range(0)));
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

BENCHMARK(BM_CompressBody)->Arg(16 << 10)->Arg(1 << 20);
BENCHMARK(BM_CompressZstdDirect)->Arg(16 << 10)->Arg(1 << 20);
BENCHMARK(BM_DecompressBody)->Arg(16 << 10)->Arg(1 << 20);
BENCHMARK(BM_DecompressZstdDirect)->Arg(16 << 10)->Arg(1 << 20);
BENCHMARK(BM_DecompressBodyStreamed)->Arg(16 << 10)->Arg(1 << 20);
