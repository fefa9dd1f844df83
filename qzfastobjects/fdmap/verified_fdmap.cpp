#include "qzfastobjects/fdmap/verified_fdmap.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <numeric>

#include "qzfastobjects/serialization/decoder.hpp"

namespace qzfastobjects::fdmap {

// Values are visited in the order of their starts, and a value that begins before the
// previous one ended is refused: each byte of the value region is then stepped over at most
// once, and whatever reads the values never sees more bytes than the region holds.
Result<VerifiedFdmap, WireError> verify_fdmap(ByteSpan payload, std::string_view count_reason) {
    VerifiedFdmap map(payload, QZ_TRY(read_fdmap_directory(payload, {count_reason, kFdmapValueReason})));
    const std::vector<FdmapDirEntry>& entries = map.directory_.entries;
    const std::size_t region = map.directory_.end;
    const std::size_t n = entries.size();

    // A start past 64 bits lies beyond any payload; that is refused before any value is read.
    bool ascending = true;
    for (std::size_t i = 0; i < n; ++i) {
        if (entries[i].offset > std::numeric_limits<std::uint64_t>::max() - region)
            return Unexpected(WireError::truncated());
        ascending = ascending && (i == 0 || entries[i - 1].offset <= entries[i].offset);
    }
    std::vector<std::size_t> order;
    if (!ascending) {
        order.resize(n);
        std::iota(order.begin(), order.end(), std::size_t{0});
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return entries[a].offset < entries[b].offset; });
    }

    map.values_.resize(n);
    bool gapless = true;
    std::size_t previous_end = region;
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t i = ascending ? k : order[k];
        if (entries[i].offset >= payload.size() - region) return Unexpected(WireError::truncated());
        const std::size_t start = region + static_cast<std::size_t>(entries[i].offset);
        if (start < previous_end) return Unexpected(WireError::invalid("fdmap values overlap"));
        gapless = gapless && start == previous_end;
        std::size_t end = start;
        auto skipped = serialization::skip_value(payload.data(), payload.size(), end);
        if (!skipped) return Unexpected(fdmap_value_error(skipped.error()));
        map.values_[i] = payload.subspan(start, end - start);
        previous_end = end;
    }
    map.canonical_ = ascending && gapless && previous_end == payload.size();
    return map;
}

}  // namespace qzfastobjects::fdmap
