// Chunk streams against the plain work they wrap, measured in the same run:
//  - raw iteration of a 16 MiB in-memory body in 64 KiB chunks against copying the same
//    bytes (target: at least half the copy's speed);
//  - decoded iteration of a zstd body fed in 64 KiB chunks against ZSTD_decompressStream
//    alone over the same chunks (target: within 10%), by both roads: chunks as owned vectors
//    (poll_chunk) and chunks made in the caller's room (poll_chunk_into, as the binding reads).

#include <benchmark/benchmark.h>
#include <zstd.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>

#include "qzfastobjects/compress/compress_body.hpp"
#include "qzfastobjects/container/write_header.hpp"
#include "qzfastobjects/payload/payload_stream.hpp"
#include "qzfastobjects/payload/producer.hpp"
#include "sample_text.hpp"

using namespace qzfastobjects;
using namespace qzfastobjects::payload;

namespace {

constexpr std::size_t kBody = std::size_t{16} << 20;
constexpr std::size_t kChunk = 65536;

// An STP container whose payload is `payload`, zstd-compressed when `zstd`.
Bytes stp_container(const Bytes& payload, bool zstd) {
    const compress::CompressionInfo compression{static_cast<std::uint8_t>(zstd ? 1 : 0), 0, 0, 0};
    Bytes out;
    if (!container::write_stp_header({0, compression}, out) || !compress::compress_body(compression, payload, out))
        std::abort();
    return out;
}

const Bytes& raw_body() {
    static const Bytes body = stp_container(bench::sample_text(kBody - 4), false);
    return body;
}

// --- raw -------------------------------------------------------------------------------

void BM_CopyBody(benchmark::State& state) {
    const Bytes& body = raw_body();
    Bytes out(body.size());
    for (auto _ : state) {
        std::memcpy(out.data(), body.data(), body.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}

// The least any chunked reader does: a new owned vector per 64 KiB.
void BM_CopyBodyIntoChunks(benchmark::State& state) {
    const Bytes& body = raw_body();
    for (auto _ : state) {
        for (std::size_t at = 0; at < body.size(); at += kChunk) {
            Bytes chunk(body.begin() + static_cast<std::ptrdiff_t>(at),
                        body.begin() + static_cast<std::ptrdiff_t>(std::min(at + kChunk, body.size())));
            benchmark::DoNotOptimize(chunk.data());
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}

std::size_t drain(PayloadStream& stream) {
    PollContext context;
    std::size_t total = 0;
    for (;;) {
        ChunkPoll poll = stream.poll_chunk(context);
        if (poll.kind != ChunkPoll::Kind::Chunk) {
            if (poll.kind != ChunkPoll::Kind::End) std::abort();
            return total;
        }
        total += poll.chunk.size();
        benchmark::DoNotOptimize(poll.chunk.data());
    }
}

// The stream is given the body (arg 0), or a copy of it made inside the timing (arg 1),
// as a caller that keeps its body pays.
void BM_RawStream(benchmark::State& state) {
    const bool copy_inside = state.range(0) != 0;
    const body::TempDataObject source = body::TempDataObject::raw(raw_body());
    for (auto _ : state) {
        if (!copy_inside) state.PauseTiming();
        Payload payload(source);
        if (!copy_inside) state.ResumeTiming();
        PayloadStream stream(std::move(payload), kChunk, false);
        if (drain(stream) != raw_body().size()) std::abort();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * raw_body().size()));
}

// --- decoded ---------------------------------------------------------------------------

struct Compressed {
    Bytes container;
    std::size_t header_len;
    std::size_t payload_size;
};

const Compressed& zstd_body(std::size_t payload_size) {
    static std::map<std::size_t, Compressed> made;
    auto [at, fresh] = made.try_emplace(payload_size);
    if (fresh) at->second = {stp_container(bench::sample_text(payload_size), true), 4, payload_size};
    return at->second;
}

// The library alone: the compressed payload in 64 KiB inputs, decoded into one reused
// 64 KiB output buffer.
void BM_ZstdDecompressStream(benchmark::State& state) {
    const Compressed& body = zstd_body(static_cast<std::size_t>(state.range(0)));
    const ByteSpan frame = ByteSpan(body.container).subspan(body.header_len);
    ZSTD_DStream* stream = ZSTD_createDStream();
    Bytes out(kChunk);
    for (auto _ : state) {
        ZSTD_initDStream(stream);
        std::size_t total = 0;
        for (std::size_t at = 0; at < frame.size(); at += kChunk) {
            ZSTD_inBuffer in{frame.data() + at, std::min(kChunk, frame.size() - at), 0};
            while (in.pos < in.size) {
                ZSTD_outBuffer o{out.data(), out.size(), 0};
                if (ZSTD_isError(ZSTD_decompressStream(stream, &o, &in))) std::abort();
                total += o.pos;
                benchmark::DoNotOptimize(out.data());
            }
        }
        for (;;) {  // flush what the last input left inside
            ZSTD_inBuffer in{nullptr, 0, 0};
            ZSTD_outBuffer o{out.data(), out.size(), 0};
            if (ZSTD_isError(ZSTD_decompressStream(stream, &o, &in))) std::abort();
            total += o.pos;
            if (o.pos < o.size) break;
        }
        if (total != body.payload_size) std::abort();
    }
    ZSTD_freeDStream(stream);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.payload_size));
}

// Every chunk made in one room of the chunk size, which the caller reuses.
std::size_t drain_into_room(PayloadStream& stream) {
    PollContext context;
    static Bytes memory(kChunk);
    std::size_t total = 0;
    for (;;) {
        ChunkRoom room{memory.data(), 0};
        const ChunkPoll poll = stream.poll_chunk_into(context, room);
        if (poll.kind != ChunkPoll::Kind::Chunk) {
            if (poll.kind != ChunkPoll::Kind::End) std::abort();
            return total;
        }
        total += room.filled;
        benchmark::DoNotOptimize(memory.data());
    }
}

// The same container pushed by a producer in 64 KiB chunks (outside the timing), read back
// decoded in 64 KiB chunks: as vectors (arg 1 = 0) or in a room (arg 1 = 1).
void BM_DecodedStream(benchmark::State& state) {
    const Compressed& body = zstd_body(static_cast<std::size_t>(state.range(0)));
    const bool into_room = state.range(1) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        PayloadProducer producer;
        for (std::size_t at = 0; at < body.container.size(); at += kChunk) {
            const auto first = body.container.begin() + static_cast<std::ptrdiff_t>(at);
            const auto last = body.container.begin() + static_cast<std::ptrdiff_t>(std::min(at + kChunk, body.container.size()));
            if (!producer.push(Bytes(first, last))) std::abort();
        }
        if (!producer.finish()) std::abort();
        PayloadStream stream(producer.payload(), kChunk, true);
        state.ResumeTiming();
        if ((into_room ? drain_into_room(stream) : drain(stream)) != body.payload_size) std::abort();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.payload_size));
}

}  // namespace

BENCHMARK(BM_CopyBody)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyBodyIntoChunks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawStream)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZstdDecompressStream)->Arg(4 << 20)->Arg(16 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodedStream)->ArgsProduct({{4 << 20, 16 << 20}, {0, 1}})->Unit(benchmark::kMillisecond);
