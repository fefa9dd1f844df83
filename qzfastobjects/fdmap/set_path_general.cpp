// The general path editor: each fdmap level on the path is rebuilt canonically from the
// bytes of its entries; the plain maps between two fdmap levels are edited in place, since
// MessagePack maps record counts, not byte lengths.

#include <vector>

#include "qzfastobjects/fdmap/ext_value.hpp"
#include "qzfastobjects/fdmap/fdmap_ext_payload.hpp"
#include "qzfastobjects/fdmap/fdmap_writer.hpp"
#include "qzfastobjects/fdmap/map_descent.hpp"
#include "qzfastobjects/fdmap/msgpack_str.hpp"
#include "qzfastobjects/fdmap/set_path.hpp"
#include "qzfastobjects/fdmap/validate_fdmap.hpp"
#include "qzfastobjects/fdmap/verified_fdmap.hpp"
#include "qzfastobjects/serialization/decoder.hpp"
#include "qzfastobjects/serialization/encoder.hpp"
#include "qzfastobjects/serialization/ext_code.hpp"
#include "qzfastobjects/serialization/wire_forms.hpp"

namespace qzfastobjects::fdmap {
namespace {

// Encodes `value` after whatever `out` already holds, and reports an encoder failure as the fdmap
// value error.
Result<void, WireError> append_value(const Value& value, Bytes& out) {
    auto encoded = serialization::encode_value(value, out, 0);
    if (!encoded) return Unexpected(fdmap_value_error(encoded.error()));
    return {};
}

// One-entry maps for each segment, the innermost holding the value.
Result<Bytes, WireError> fresh_maps(Segments segments, const Value& value) {
    Bytes out;
    for (std::string_view segment : segments) {
        // Each level is a one-entry fixmap whose value is the next level's map. Example: segments
        // a, b give 0x81 "a" 0x81 "b" and then the value.
        out.push_back(serialization::wire::marker::kFixMap | 1);
        if (!write_msgpack_str(out, segment)) return Unexpected(WireError::invalid("set_path: map key"));
    }
    // With no segments the result is only the encoded value, which is how a found leaf gets its
    // replacement.
    QZ_TRY(append_value(value, out));
    return out;
}

Result<Bytes, WireError> fdmap_level(ByteSpan bytes, Segments segments, const Value& value, std::size_t depth);
Result<Bytes, WireError> verified_level(const VerifiedFdmap& level, Segments segments, const Value& value,
                                        std::size_t depth);

// `slot` is one whole value. The walk through its plain maps ends at the bytes to replace
// (the selected value, or a value that is no plain map) or at a map lacking the segment.
Result<Bytes, WireError> map_level(ByteSpan slot, Segments segments, const Value& value, std::size_t depth) {
    // Matching starts at segment 0, with the slot itself as the first map.
    const MapDescent descent = QZ_TRY(descend_maps(slot, 0, segments, 0));
    Bytes out;
    auto copy = [&](std::size_t from, std::size_t to) { common::append(out, slot.subspan(from, to - from)); };

    // The map at descent.at lacks segments[descent.segment]. Its header is rewritten for one more
    // entry, and the new key plus fresh maps for the segments after it go at that map's end.
    if (descent.stop == MapDescent::Stop::Missing) {
        const std::size_t map = descent.at;
        Bytes header;
        // The header may grow to a larger class, so the copy below resumes after the old header's
        // length, not the new one's.
        QZ_TRY(write_map_header(slot[map], descent.header.count + 1, header));
        Bytes key;
        if (!write_msgpack_str(key, segments[descent.segment]))
            return Unexpected(WireError::invalid("set_path: map key"));
        const Bytes child = QZ_TRY(fresh_maps(segments.subspan(descent.segment + 1), value));
        out.reserve(slot.size() + header.size() + key.size() + child.size());
        copy(0, map);
        common::append(out, header);
        // Stored entries are kept as they are. The new entry goes after the last one, since
        // MessagePack maps record only a count, so nothing outside changes.
        copy(map + descent.header.length, descent.map_end);
        common::append(out, key);
        common::append(out, child);
        copy(descent.map_end, slot.size());
        return out;
    }

    // Found or NotMap: the bytes from `start` are replaced. An fdmap met while segments remain is
    // rebuilt recursively one nesting level deeper. Any other value, including a found leaf, is
    // skipped and replaced by fresh maps for the segments left, which is just the encoded value
    // when none are left.
    const std::size_t start = descent.at;
    std::size_t end = start;
    Bytes child;
    const auto ext = read_ext_value(slot.subspan(start));
    if (descent.stop == MapDescent::Stop::NotMap && ext && ext->code == serialization::ext_code::kFdmap) {
        // ext->total spans the whole extension, so exactly the old fdmap is cut out.
        end = start + ext->total;
        child = QZ_TRY(fdmap_level(slot.subspan(start, ext->total), segments.subspan(descent.segment), value,
                                   depth + 1));
    } else {
        auto skipped = serialization::skip_value(slot.data(), slot.size(), end);
        if (!skipped) return Unexpected(fdmap_value_error(skipped.error()));
        child = QZ_TRY(fresh_maps(segments.subspan(descent.segment), value));
    }
    out.reserve(slot.size() - (end - start) + child.size());
    copy(0, start);
    common::append(out, child);
    copy(end, slot.size());
    return out;
}

Result<Bytes, WireError> fdmap_level(ByteSpan bytes, Segments segments, const Value& value, std::size_t depth) {
    // Depth counts fdmap levels below the first. Refusing it before the payload is read bounds the
    // recursion through map_level.
    if (segments.empty()) return Unexpected(WireError::invalid("set_path: empty segment"));
    if (depth > kMaxFdmapNesting) return Unexpected(WireError::invalid("fdmap nesting too deep"));
    const ByteSpan payload = QZ_TRY(fdmap_ext_payload(bytes));
    // Verifying first yields each entry's key and value slices where the readers find them.
    return verified_level(QZ_TRY(verify_fdmap(payload, kSetPathCountReason)), segments, value, depth);
}

Result<Bytes, WireError> verified_level(const VerifiedFdmap& level, Segments segments, const Value& value,
                                        std::size_t depth) {
    if (segments.empty()) return Unexpected(WireError::invalid("set_path: empty segment"));
    // The slices point into the stored payload, except the edited or appended one, which points at
    // `child` or `new_key`; both live until the write below.
    std::vector<FdmapSlices> slices;
    slices.reserve(level.size() + 1);
    for (std::size_t i = 0; i < level.size(); ++i) slices.push_back({level.key(i), level.value(i)});

    Bytes child;
    Bytes new_key;
    if (const auto found = level.find(segments[0])) {
        // The found key's value takes the remaining segments at the same depth; map_level raises
        // depth only on entering a nested fdmap.
        child = QZ_TRY(map_level(level.value(*found), segments.subspan(1), value, depth));
        slices[*found].value = child;
    } else {
        // A missing key becomes a new last entry whose value is fresh maps for the remaining
        // segments.
        child = QZ_TRY(fresh_maps(segments.subspan(1), value));
        if (!write_msgpack_str(new_key, segments[0])) return Unexpected(WireError::invalid("set_path: fdmap key"));
        slices.push_back({new_key, child});
    }
    Bytes out;
    QZ_TRY(write_fdmap_ext_from_slices(slices, out));
    return out;
}

}  // namespace

Result<Bytes, WireError> set_path_fdmap_level(ByteSpan bytes, std::span<const std::string_view> segments,
                                              const Value& value) {
    // Public entry points start at depth 0, the top-level fdmap.
    return fdmap_level(bytes, segments, value, 0);
}

Result<Bytes, WireError> set_path_verified_level(const VerifiedFdmap& level, std::span<const std::string_view> segments,
                                                 const Value& value) {
    return verified_level(level, segments, value, 0);
}

Result<Bytes, WireError> set_path_map_level(std::optional<ByteSpan> slot, std::span<const std::string_view> segments,
                                            const Value& value) {
    // A missing or empty slot has nothing to edit, so the whole path is built fresh.
    if (!slot || slot->empty()) return fresh_maps(segments, value);
    // The slot must be one whole value for its bytes to be edited in place.
    std::size_t end = 0;
    // Trimming to the first value's end drops any trailing bytes, so positions found by the
    // descent refer to exactly one value.
    auto skipped = serialization::skip_value(slot->data(), slot->size(), end);
    if (!skipped) return Unexpected(fdmap_value_error(skipped.error()));
    return map_level(slot->first(end), segments, value, 0);
}

}  // namespace qzfastobjects::fdmap
