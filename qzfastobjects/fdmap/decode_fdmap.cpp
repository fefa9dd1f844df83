#include "qzfastobjects/fdmap/decode_fdmap.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <numeric>
#include <utility>
#include <vector>

#include "qzfastobjects/serialization/decoder.hpp"
#include "qzfastobjects/serialization/encoder.hpp"
#include "qzfastobjects/common/quic_varint.hpp"
#include "qzfastobjects/fdmap/fdmap_directory.hpp"

namespace qzfastobjects::fdmap {
namespace {

using serialization::Map;

struct ValueSpan {
    std::uint64_t start;
    std::size_t end = 0;
};

// Finds where each value ends, visiting them in the order of their starts, and refuses a
// value that begins before the previous one ended. Each byte of the value region is then
// stepped over at most once, and the decoded values together are never larger than it.
Result<void, WireError> locate_values(common::ByteSpan payload, std::vector<ValueSpan>& spans) {
    std::vector<std::size_t> order(spans.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    const bool ascending = std::is_sorted(spans.begin(), spans.end(),
                                          [](const ValueSpan& a, const ValueSpan& b) { return a.start < b.start; });
    if (!ascending) {
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return spans[a].start < spans[b].start; });
    }
    std::size_t previous_end = 0;
    for (std::size_t i : order) {
        ValueSpan& span = spans[i];
        if (span.start >= payload.size()) return Unexpected(WireError::truncated());
        std::size_t pos = static_cast<std::size_t>(span.start);
        if (pos < previous_end) return Unexpected(WireError::invalid("fdmap values overlap"));
        auto skipped = serialization::skip_value(payload.data(), payload.size(), pos);
        if (!skipped) return Unexpected(fdmap_value_error(skipped.error()));
        span.end = previous_end = pos;
    }
    return {};
}

}  // namespace

Result<Value, WireError> decode_fdmap_entries(common::ByteSpan payload, FdmapDecodeContext context) {
    if (context.depth > kMaxFdmapNesting) return Unexpected(WireError::invalid("fdmap nesting too deep"));
    const FdmapCount count = QZ_TRY(read_fdmap_count(payload, "fdmap count exceeds payload"));
    const std::size_t n = static_cast<std::size_t>(count.count);
    const std::size_t reserve = std::min(n, kMaxReservedEntries);

    Map pairs;
    pairs.reserve(reserve);
    std::vector<ValueSpan> spans;
    spans.reserve(reserve);
    std::size_t pos = count.length;
    for (std::size_t i = 0; i < n; ++i) {
        auto key = serialization::decode_value(payload.data(), payload.size(), pos);
        if (!key) return Unexpected(fdmap_value_error(key.error()));
        const auto offset = common::read_quic_varint(payload.subspan(pos));
        if (!offset) return Unexpected(WireError::truncated());
        pos += offset->length;
        pairs.emplace_back(std::move(key).value(), Value());
        spans.push_back({offset->value});
    }
    const std::size_t region = pos;
    for (ValueSpan& span : spans) {
        if (span.start > std::numeric_limits<std::uint64_t>::max() - region) return Unexpected(WireError::truncated());
        span.start += region;
    }

    QZ_TRY(locate_values(payload, spans));
    for (std::size_t i = 0; i < n; ++i) {
        std::size_t at = static_cast<std::size_t>(spans[i].start);
        auto value = serialization::decode_value(payload.data(), spans[i].end, at);
        if (!value) return Unexpected(fdmap_value_error(value.error()));
        pairs[i].second = std::move(value).value();
    }
    return Value(std::move(pairs));
}

}  // namespace qzfastobjects::fdmap
