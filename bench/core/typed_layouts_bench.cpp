// Typed layouts: writing and reading back columns of a typical size.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <numeric>
#include <string>
#include <vector>

#include "qzfastobjects/typed/numarray.hpp"
#include "qzfastobjects/typed/typedmap.hpp"
#include "qzfastobjects/typed/vararray.hpp"

using namespace qzfastobjects;
using namespace qzfastobjects::typed;

namespace {

// Distinct names of varying length. 7919 shares no factor with 100000, so i * 7919 % 100000 never
// repeats for i below 100000. For example, i = 1 gives "item-7919" and i = 13 gives "item-2947".
std::vector<std::string> names_of(std::size_t count) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < count; ++i) names.push_back("item-" + std::to_string(i * 7919 % 100000));
    return names;
}

// Expects a successful result holding an Ext value. The returned reference points into that value,
// so the Result must outlive it.
const Bytes& payload_of(const Result<Value, WireError>& value) { return value->as<serialization::Ext>().payload; }

void BM_NumArrayU32Write(benchmark::State& state) {
    std::vector<std::uint32_t> numbers(static_cast<std::size_t>(state.range(0)));
    std::iota(numbers.begin(), numbers.end(), 0u);
    // The whole array is encoded anew in every iteration. Items processed counts the elements,
    // 1000 or 100000.
    for (auto _ : state) benchmark::DoNotOptimize(num_array<std::uint32_t>(numbers));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_VarArrayWrite(benchmark::State& state) {
    const auto names = names_of(static_cast<std::size_t>(state.range(0)));
    // The second argument picks the layout: nonzero means the directory form, zero means the
    // sequential form.
    const bool directory = state.range(1) != 0;
    for (auto _ : state) {
        if (directory)
            benchmark::DoNotOptimize(var_array_dir_bytes(VarKind::Str, names));
        else
            benchmark::DoNotOptimize(var_array_seq_bytes(VarKind::Str, names));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Header check plus every item once, as a readback into a list does.
void BM_VarArrayReadAll(benchmark::State& state) {
    const auto names = names_of(static_cast<std::size_t>(state.range(0)));
    const bool directory = state.range(1) != 0;
    const auto value = directory ? var_array_dir_bytes(VarKind::Str, names) : var_array_seq_bytes(VarKind::Str, names);
    const Bytes& payload = payload_of(value);
    for (auto _ : state) {
        // The header is parsed inside the loop, so every iteration pays for header validation as
        // well as the item walk.
        const auto view = directory ? vararray_dir_header(payload) : vararray_seq_header(payload);
        VarArrayCursor cursor(*view);
        std::size_t total = 0;
        // Summing the item sizes uses each read, so the cursor walk cannot be optimised away.
        for (std::uint64_t i = 0; i < view->count; ++i) total += cursor.next()->size();
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_TypedMapBuildAndRead(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    std::vector<std::uint64_t> keys(count);
    std::iota(keys.begin(), keys.end(), std::uint64_t{1000});
    const auto names = names_of(count);
    for (auto _ : state) {
        // Both columns are rebuilt and the map is encoded in every iteration, then read back
        // through its header. The timing covers the build and the read together.
        const auto map = build_typed_map(typed_column_from_slice<std::uint64_t>(keys),
                                         *typed_var_column_from_slice(VarKind::Str, names), true);
        const auto view = typedmap_header(payload_of(map));
        TypedRegionCursor key_cursor(view->keys);
        TypedRegionCursor value_cursor(view->values);
        std::size_t total = 0;
        for (std::uint64_t i = 0; i < view->count; ++i) total += key_cursor.next()->size() + value_cursor.next()->size();
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

// One run with 1000 elements and one with 100000.
BENCHMARK(BM_NumArrayU32Write)->Arg(1000)->Arg(100000);
// Each pair is (item count, layout): 0 is sequential and 1 is directory.
BENCHMARK(BM_VarArrayWrite)->Args({1000, 0})->Args({1000, 1});
BENCHMARK(BM_VarArrayReadAll)->Args({1000, 0})->Args({1000, 1});
BENCHMARK(BM_TypedMapBuildAndRead)->Arg(1000);
