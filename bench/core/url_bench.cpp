// Parsing typical request URLs and writing them back, as a frame does for every request.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "qzfastobjects/url/float_text.hpp"
#include "qzfastobjects/url/url.hpp"

namespace {

namespace url = qzfastobjects::url;

// Five URLs, indexed by the benchmark argument 0 to 4 (the DenseRange below). They cover a bare
// path, a prefixed scheme with port, query and fragment, a bracketed IPv6 host with list and flag
// parameters, a lib scheme, and a file URL with an empty host.
const std::vector<std::string>& samples() {
    static const std::vector<std::string> texts = {
        "qz://api.example.com/users/42",
        "quik~api~qz://h.example.com:8443/v1/items?limit=50&offset=100&sort='name'#top",
        "qz://[::1]:80/a/b/c?x=1&y=2.5&flag&tags=[1, 2, 3]",
        "lib://pkg/module/func?v=2&debug=True",
        "file:///var/data/report.bin",
    };
    return texts;
}

void BM_UrlParse(benchmark::State& state) {
    const std::string& text = samples()[static_cast<std::size_t>(state.range(0))];
    // Bytes processed is the URL text length times the iteration count.
    for (auto _ : state) benchmark::DoNotOptimize(url::Url::parse(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_UrlWriteWire(benchmark::State& state) {
    // Parsed once, outside the timed loop, so only write_wire is measured. The dereference assumes
    // every sample parses.
    const url::Url parsed = *url::Url::parse(samples()[static_cast<std::size_t>(state.range(0))]);
    std::string scratch;  // reused, as a frame writer reuses its per-thread buffer
    for (auto _ : state) {
        scratch.clear();
        parsed.write_wire(url::UrlPartFlags::All, scratch);
        benchmark::DoNotOptimize(scratch.data());
    }
}

void BM_UrlParseAndBuild(benchmark::State& state) {
    const std::string& text = samples()[static_cast<std::size_t>(state.range(0))];
    // Parsing and rebuilding are both timed in each iteration.
    for (auto _ : state) benchmark::DoNotOptimize(url::Url::parse(text)->build(url::UrlPartFlags::All));
}

void BM_ParamValueParse(benchmark::State& state) {
    // Seven values, one per kind the parser distinguishes here: decimal, signed hex with an
    // underscore, exponent float, quoted text, list, boolean and plain text.
    const std::vector<std::string> values = {"42", "-0x_ff", "2.5e-3", "'name'", "[1, 2, 3]", "True", "plain"};
    for (auto _ : state)
        for (const auto& v : values) benchmark::DoNotOptimize(url::parse_param_value(v));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * values.size()));
}

void BM_FloatRepr(benchmark::State& state) {
    const double values[] = {0.1, 1e16, 123456.789, 5e-324};
    for (auto _ : state)
        for (double v : values) benchmark::DoNotOptimize(url::param_value_to_text(v));
    // The 4 is the number of entries in values.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * 4));
}

}  // namespace

BENCHMARK(BM_UrlParse)->DenseRange(0, 4);
BENCHMARK(BM_UrlWriteWire)->DenseRange(0, 4);
BENCHMARK(BM_UrlParseAndBuild)->DenseRange(0, 4);
BENCHMARK(BM_ParamValueParse);
BENCHMARK(BM_FloatRepr);
