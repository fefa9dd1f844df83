#include "qzfastobjects/fdmap/decode_fdmap.hpp"

#include <utility>

#include "qzfastobjects/fdmap/verified_fdmap.hpp"
#include "qzfastobjects/serialization/decoder.hpp"

namespace qzfastobjects::fdmap {

Result<Value, WireError> decode_fdmap_entries(common::ByteSpan payload, FdmapDecodeContext context) {
    if (context.depth > kMaxFdmapNesting) return Unexpected(WireError::invalid("fdmap nesting too deep"));
    const VerifiedFdmap map = QZ_TRY(verify_fdmap(payload));
    // Each key and value is one whole value the verifier has stepped over; keys come first,
    // in directory order, as their faults would have been met in the directory.
    serialization::Map pairs(map.size());
    for (std::size_t i = 0; i < map.size(); ++i) {
        const ByteSpan key = map.key(i);
        std::size_t pos = 0;
        auto decoded = serialization::decode_value(key.data(), key.size(), pos);
        if (!decoded) return Unexpected(fdmap_value_error(decoded.error()));
        pairs[i].first = std::move(*decoded);
    }
    for (std::size_t i = 0; i < map.size(); ++i) {
        const ByteSpan value = map.value(i);
        std::size_t pos = 0;
        auto decoded = serialization::decode_value(value.data(), value.size(), pos);
        if (!decoded) return Unexpected(fdmap_value_error(decoded.error()));
        pairs[i].second = std::move(*decoded);
    }
    return Value(std::move(pairs));
}

}  // namespace qzfastobjects::fdmap
