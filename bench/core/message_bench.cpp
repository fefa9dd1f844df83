// What a request frame costs against MessagePack of the same content: a request with a
// ~1 KB STP body and 10 cookies written and read whole, against encode_value and
// decode_value of one map holding its method, transport, route, URL text, cookies and body
// value. The frame parse checks the cookies and keeps the body packed; MessagePack builds
// every value.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "qzfastobjects/cookies/cookie_entries.hpp"
#include "qzfastobjects/message/rs_qz_request.hpp"
#include "qzfastobjects/serialization/decoder.hpp"
#include "qzfastobjects/serialization/encoder.hpp"
#include "sample_document.hpp"

namespace {

using qzfastobjects::body::PackedValue;

using namespace qzfastobjects;
using namespace qzfastobjects::message;
namespace ser = qzfastobjects::serialization;
using ser::Value;

using bench::integer;
using bench::text;
const Value& document() { return bench::sample_document(); }

constexpr std::string_view kUrl = "qz://api.example.org/v1/users/42?fields=name&limit=10";

// Ten session-like cookies: short keys, texts and numbers.
ser::Map cookie_entries() {
    ser::Map entries;
    for (int i = 0; i < 10; ++i)
        entries.emplace_back(text("cookie-" + std::to_string(i)),
                             i % 3 == 0 ? integer(1'000'000 + i) : text("value-" + std::string(12, char('a' + i))));
    return entries;
}

const RsQzRequest& request() {
    static const RsQzRequest r = [] {
        RsQzRequest built;
        built.method = SharedText("post");
        built.url = *url::Url::parse(kUrl);
        built.cookies = *cookies::encode_cookies_fdmap(cookie_entries());
        built.body = body::TempDataObject(body::Stp{PackedValue(document()), 0, std::nullopt});
        return built;
    }();
    return r;
}

const Value& same_fields() {
    static const Value map = Value(ser::Map{
        {text("method"), text("post")},
        {text("transport"), text("qz:quik:real")},
        {text("route"), text("api")},
        {text("url"), text(std::string(kUrl))},
        {text("cookies"), Value(cookie_entries())},
        {text("payload"), document()},
    });
    return map;
}

void BM_RequestSerializeDeserialize(benchmark::State& state) {
    std::size_t size = 0;
    for (auto _ : state) {
        auto frame = request().serialize_to_vec();
        size = frame->size();
        auto parsed = RsQzRequest::deserialize(*frame);
        benchmark::DoNotOptimize(parsed);
    }
    state.counters["bytes"] = static_cast<double>(size);
}

void BM_MsgpackEncodeDecode(benchmark::State& state) {
    std::size_t size = 0;
    for (auto _ : state) {
        auto bytes = ser::encode_value_to_vec(same_fields());
        size = bytes->size();
        std::size_t pos = 0;
        auto value = ser::decode_value(bytes->data(), bytes->size(), pos);
        benchmark::DoNotOptimize(value);
    }
    state.counters["bytes"] = static_cast<double>(size);
}

void BM_RequestSerialize(benchmark::State& state) {
    for (auto _ : state) {
        auto frame = request().serialize_to_vec();
        benchmark::DoNotOptimize(frame);
    }
}

void BM_RequestDeserialize(benchmark::State& state) {
    const auto frame = *request().serialize_to_vec();
    for (auto _ : state) {
        auto parsed = RsQzRequest::deserialize(frame);
        benchmark::DoNotOptimize(parsed);
    }
}

void BM_RequestDeserializeHeader(benchmark::State& state) {
    const auto frame = *request().serialize_to_vec();
    for (auto _ : state) {
        auto parsed = RsQzRequest::deserialize_header(frame);
        benchmark::DoNotOptimize(parsed);
    }
}

// On a shared machine the fastest repetition is the steadiest figure for a comparison:
// run with --benchmark_repetitions and read the "min" rows side by side.
double fastest(const std::vector<double>& times) { return *std::min_element(times.begin(), times.end()); }

BENCHMARK(BM_RequestSerializeDeserialize)->ComputeStatistics("min", fastest);
BENCHMARK(BM_MsgpackEncodeDecode)->ComputeStatistics("min", fastest);
BENCHMARK(BM_RequestSerialize)->ComputeStatistics("min", fastest);
BENCHMARK(BM_RequestDeserialize)->ComputeStatistics("min", fastest);
BENCHMARK(BM_RequestDeserializeHeader)->ComputeStatistics("min", fastest);

}  // namespace
