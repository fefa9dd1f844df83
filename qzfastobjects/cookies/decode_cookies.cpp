/*
 * Reads cookie bytes in their two forms, with the first byte choosing between the fdmap extension
 * and the plain map. decode_cookies_exact checks structure and builds no values. decode_cookies
 * builds the entry list, and the two wrappers decide what an empty or unreadable store becomes for
 * listings and for edits.
 */
#include "qzfastobjects/cookies/decode_cookies.hpp"

#include <utility>

#include "qzfastobjects/cookies/leaf_value.hpp"
#include "qzfastobjects/fdmap/decode_fdmap.hpp"
#include "qzfastobjects/fdmap/fdmap_ext_payload.hpp"
#include "qzfastobjects/fdmap/validate_fdmap.hpp"
#include "qzfastobjects/serialization/decoder.hpp"
#include "qzfastobjects/serialization/wire_forms.hpp"

namespace qzfastobjects::cookies {

using serialization::wire::is_ext_marker;
using serialization::wire::is_map_marker;

Result<void, WireError> decode_cookies_exact(ByteSpan slice) {
    if (slice.empty()) return Unexpected(WireError::invalid(kNotAMapReason));
    if (is_ext_marker(slice[0])) {
        const ByteSpan payload = QZ_TRY(fdmap::fdmap_ext_payload(slice));
        return fdmap::validate_fdmap(payload, 0);
    }
    if (!is_map_marker(slice[0])) return Unexpected(WireError::invalid(kNotAMapReason));
    std::size_t pos = 0;
    // skip_value walks one whole value and leaves `pos` just after it; a false return covers a cut
    // or malformed value.
    if (!serialization::skip_value(slice.data(), slice.size(), pos))
        return Unexpected(WireError::invalid(kBadPayloadReason));
    // For example, a map followed by one extra byte stops `pos` one short of the size and fails
    // here.
    if (pos != slice.size()) return Unexpected(WireError::invalid(kTrailingReason));
    return {};
}

Result<Map, WireError> decode_cookies(ByteSpan bytes) {
    Value decoded;
    if (!bytes.empty() && is_ext_marker(bytes[0])) {
        const ByteSpan payload = QZ_TRY(fdmap::fdmap_ext_payload(bytes));
        decoded = QZ_TRY(fdmap::decode_fdmap_entries(payload));
    } else {
        decoded = QZ_TRY(decode_leaf(bytes));
    }
    Map* entries = decoded.get_if<Map>();
    // A value that decodes to another kind, such as a string, is refused.
    if (entries == nullptr) return Unexpected(WireError::invalid(kNotAMapReason));
    return std::move(*entries);
}

Map cookies_entries(const Cookies& store) {
    auto entries = decode_cookies(store.bytes());
    return entries ? std::move(entries).value() : Map();
}

Result<Map, WireError> cookies_edit_entries(const Cookies& store) {
    if (store.empty()) return Map();
    return decode_cookies(store.bytes());
}

}  // namespace qzfastobjects::cookies
