// Reading one field of a 100-entry cookie map: a DictView lookup against decoding the
// whole map and picking the field out, for a field early, in the middle and last. The
// ratio of the two is what the lazy view is for. Editing one field each way is measured
// beside them.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "qzfastobjects/fdmap/fdmap.hpp"
#include "qzfastobjects/serialization/decoder.hpp"
#include "qzfastobjects/typed/dict_view.hpp"

namespace {

using namespace qzfastobjects;
using serialization::Map;
using serialization::Str;
using serialization::Value;

// The number is zero-padded to three digits, so 7 gives "field007" and 50 gives "field050", the
// key that the edit paths below name.
std::string key_name(int i) {
    char name[16];
    std::snprintf(name, sizeof name, "field%03d", i);
    return name;
}

// Text, integer and small nested-map values in turn, as cookie maps hold them.
const common::Bytes& cookie_map() {
    // The map is encoded once, on first use, and every benchmark reads the same bytes.
    static const common::Bytes bytes = [] {
        Map entries;
        for (int i = 0; i < 100; ++i) {
            Value value;
            // Values cycle by i % 3: text, then an integer, then a one-entry map {"x": i}. Since
            // 50 % 3 == 2, field050 holds a nested map, which is why the edit path {"field050",
            // "x"} reaches into it.
            if (i % 3 == 0) value = Value(Str{"value text number " + std::to_string(i)});
            else if (i % 3 == 1) value = Value(std::in_place_type<std::int64_t>, i * 1000003);
            else value = Value(Map{{Value(Str{"x"}), Value(std::in_place_type<std::int64_t>, i)}});
            entries.emplace_back(Value(Str{key_name(i)}), std::move(value));
        }
        common::Bytes out;
        (void)fdmap::encode_fdmap_ext(entries, out);
        return out;
    }();
    return bytes;
}

// The view is built inside the loop, so each lookup pays for its own view as well as the decode of
// the one value it finds.
void BM_DictViewField(benchmark::State& state) {
    const std::string key = key_name(static_cast<int>(state.range(0)));
    const common::Bytes& bytes = cookie_map();
    for (auto _ : state) {
        const auto view = typed::dict_view_new(bytes);
        const auto found = typed::dict_view_lookup(*view, key);
        auto value = serialization::decode_typed_value(**found);
        benchmark::DoNotOptimize(value);
    }
}

// The whole map is decoded, then searched in order for the key, stopping at the first match. Arg
// 99 therefore scans all 100 entries and arg 0 stops at the first.
void BM_DecodeWholeMapField(benchmark::State& state) {
    const std::string key = key_name(static_cast<int>(state.range(0)));
    const common::Bytes& bytes = cookie_map();
    for (auto _ : state) {
        const auto payload = fdmap::fdmap_ext_payload(bytes);
        auto decoded = fdmap::decode_fdmap_entries(*payload);
        const Value* found = nullptr;
        for (const auto& [k, v] : decoded->as<Map>()) {
            if (const auto* text = k.get_if<Str>(); text && text->text == key) {
                found = &v;
                break;
            }
        }
        benchmark::DoNotOptimize(found);
    }
}

// The input bytes are const and never changed, so every pass edits the original map.
void BM_SetPathSplice(benchmark::State& state) {
    const common::Bytes& bytes = cookie_map();
    const std::vector<std::string_view> path = {"field050", "x"};
    const Value value(std::in_place_type<std::int64_t>, 7);
    for (auto _ : state) benchmark::DoNotOptimize(fdmap::fdmap_set_path(bytes, path, value));
}

// The same path and value as BM_SetPathSplice, so the two rows differ only in the function called.
void BM_SetPathRebuild(benchmark::State& state) {
    const common::Bytes& bytes = cookie_map();
    const std::vector<std::string_view> path = {"field050", "x"};
    const Value value(std::in_place_type<std::int64_t>, 7);
    for (auto _ : state) benchmark::DoNotOptimize(fdmap::set_path_fdmap_level(bytes, path, value));
}

void BM_FdmapEditorSet(benchmark::State& state) {
    const common::Bytes& bytes = cookie_map();
    // The payload is taken out once, before timing; verification, the edit and apply all run on
    // every pass.
    const auto payload = *fdmap::fdmap_ext_payload(bytes);
    for (auto _ : state) {
        fdmap::FdmapEditor editor(*fdmap::verify_fdmap(payload));
        editor.set("field050", Value(std::in_place_type<std::int64_t>, 7));
        // apply is called on an rvalue, so each pass uses up its editor, and a new one is built on
        // the next pass.
        benchmark::DoNotOptimize(std::move(editor).apply());
    }
}

}  // namespace

// Args 0, 50 and 99 select the first, middle and last keys.
BENCHMARK(BM_DictViewField)->Arg(0)->Arg(50)->Arg(99);
BENCHMARK(BM_DecodeWholeMapField)->Arg(0)->Arg(50)->Arg(99);
BENCHMARK(BM_SetPathSplice);
BENCHMARK(BM_SetPathRebuild);
BENCHMARK(BM_FdmapEditorSet);
