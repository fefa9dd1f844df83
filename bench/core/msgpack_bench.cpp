// The MessagePack codec on three document shapes: a flat mixed map (cookie- and body-like),
// a nested tree, and a long list of small records. Encoding goes through the per-thread
// scratch path the module function uses; decoding through both decoders and skip_value.

#include <benchmark/benchmark.h>

#include <string>

#include "qzfastobjects/serialization/decoder.hpp"
#include "qzfastobjects/serialization/encoder.hpp"

namespace {

using namespace qzfastobjects::serialization;

Value text(std::string s) { return Value(Str{std::move(s)}); }
// std::in_place_type stores the value as the std::int64_t alternative, instead of whichever
// alternative a plain integer would convert to.
Value integer(std::int64_t v) { return Value(std::in_place_type<std::int64_t>, v); }

// The 50 entries cycle through seven kinds by i % 7. For example, key_4 holds 64 bytes all equal
// to 4, and key_6 holds a Timestamp.
Value mixed_map() {
    Map pairs;
    for (int i = 0; i < 50; ++i) {
        Value item;
        switch (i % 7) {
            case 0: item = integer(i * 1'000'003LL); break;
            case 1: item = text("value number " + std::to_string(i)); break;
            case 2: item = Value(i * 0.5); break;
            case 3: item = Value(i % 2 == 0); break;
            case 4: item = Value(Bin{Bytes(64, static_cast<std::uint8_t>(i))}); break;
            case 5: item = Value(Array{integer(1), integer(-2), text("three")}); break;
            default: item = Value(Timestamp{123'456'789, 1'700'000'000 + i}); break;
        }
        pairs.emplace_back(text("key_" + std::to_string(i)), std::move(item));
    }
    return Value(std::move(pairs));
}

// A tree of depth d has 2^d leaf arrays and 2^d − 1 maps, so tree(10) has 1024 leaves and 1023
// maps. The integer in every leaf is 0, because leaves are made only at depth 0.
Value tree(int depth) {
    if (depth == 0) return Value(Array{integer(depth), text("leaf"), Value(3.25)});
    return Value(Map{{text("left"), tree(depth - 1)}, {text("right"), tree(depth - 1)}, {text("depth"), integer(depth)}});
}

// 10,000 four-key records; the reserve keeps the array from regrowing while it is filled.
Value record_list() {
    Array items;
    items.reserve(10'000);
    for (int i = 0; i < 10'000; ++i) {
        items.push_back(Value(Map{{text("id"), integer(i)},
                                  {text("name"), text("user" + std::to_string(i))},
                                  {text("score"), Value(i * 0.1)},
                                  {text("active"), Value(i % 3 == 0)}}));
    }
    return Value(std::move(items));
}

// The three shapes are built together on the first call. The index is not checked, so it must stay
// within 0..2, as set by DenseRange(0, 2).
const Value& shape(int which) {
    static const Value shapes[] = {mixed_map(), tree(10), record_list()};
    return shapes[which];
}

// The names must stay in the same order as the shapes array; the same range index selects both.
void label(benchmark::State& state) {
    static const char* names[] = {"mixed 50-key map", "nested tree", "10000 small maps"};
    state.SetLabel(names[state.range(0)]);
}

void BM_Encode(benchmark::State& state) {
    const Value& value = shape(static_cast<int>(state.range(0)));
    std::size_t size = 0;
    for (auto _ : state) {
        auto bytes = encode_value_to_vec(value);
        size = bytes->size();
        benchmark::DoNotOptimize(bytes);
    }
    // The rate is counted over the encoded size, not over any measure of the in-memory value.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
    label(state);
}

void BM_EncodedLen(benchmark::State& state) {
    const Value& value = shape(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // total is reset on every pass, so what remains after encoded_len belongs to that pass
        // alone.
        std::size_t total = 0;
        benchmark::DoNotOptimize(encoded_len(value, 0, total));
        benchmark::DoNotOptimize(total);
    }
    label(state);
}

template <class Decode>
void run_decode(benchmark::State& state, Decode decode) {
    // Each shape is encoded once, outside timing, and only the decode callable runs in the timed
    // loop.
    const Bytes bytes = *encode_value_to_vec(shape(static_cast<int>(state.range(0))));
    for (auto _ : state) decode(bytes);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
    label(state);
}

void BM_Decode(benchmark::State& state) {
    run_decode(state, [](const Bytes& bytes) {
        auto value = decode_value_exact(bytes, false);
        benchmark::DoNotOptimize(value);
    });
}

void BM_DecodeView(benchmark::State& state) {
    run_decode(state, [](const Bytes& bytes) {
        std::size_t pos = 0;
        auto view = decode_value_view(bytes.data(), bytes.size(), pos);
        benchmark::DoNotOptimize(view);
    });
}

void BM_Skip(benchmark::State& state) {
    run_decode(state, [](const Bytes& bytes) {
        std::size_t pos = 0;
        // skip_value walks over the encoded value without building one, which sets the floor the
        // two decoders are compared against.
        benchmark::DoNotOptimize(skip_value(bytes.data(), bytes.size(), pos, 1));
    });
}

// DenseRange(0, 2) runs each benchmark once per shape: the mixed map, the tree and the record
// list.
BENCHMARK(BM_Encode)->DenseRange(0, 2);
BENCHMARK(BM_EncodedLen)->DenseRange(0, 2);
BENCHMARK(BM_Decode)->DenseRange(0, 2);
BENCHMARK(BM_DecodeView)->DenseRange(0, 2);
BENCHMARK(BM_Skip)->DenseRange(0, 2);

}  // namespace
