/*
 * Writes typedmap payloads and reads them back. build_typed_map lays out three header bytes, two
 * varints and the two column regions taken from TypedColumns. typedmap_header splits a payload and
 * checks each region through typedmap_region_check, producing a TypedMapView whose TypedRegion
 * slices borrow the payload, so the payload must outlive the view. typed_region_item gives random
 * access to a region, and TypedRegionCursor reads it in order. Both index fixed-width tags by
 * element width and go through the offset directory for str/bin tags.
 */
#include "qzfastobjects/typed/typedmap.hpp"

#include "qzfastobjects/serialization/ext_code.hpp"
#include "qzfastobjects/typed/typed_payload.hpp"

namespace qzfastobjects::typed {

using serialization::Unexpected;

// Only the key region's length is stored, because the value region runs to the end of the payload.
// For example, two u32 keys (8 bytes) and two u8 values (2 bytes) give 3 + 1 + 1 + 8 + 2 = 15
// bytes.
Result<Value, WireError> build_typed_map(const TypedColumn& keys, const TypedColumn& values, bool sorted) {
    if (keys.count != values.count) return Unexpected(WireError::invalid("typed_map key/value count mismatch"));
    const std::size_t count_size = common::quic_varint_size(keys.count);
    const std::size_t key_length_size = common::quic_varint_size(keys.region.size());
    // A zero varint size means the count or the key length is too large to encode.
    if (count_size == 0 || key_length_size == 0) return Unexpected(WireError::too_large());
    const std::uint64_t total = 3 + count_size + key_length_size + std::uint64_t{keys.region.size()} +
                                std::uint64_t{values.region.size()};
    // The exact total is checked against the ext32 ceiling before reserving, so an oversized map
    // allocates nothing.
    if (total > kMaxTypedPayload) return Unexpected(WireError::too_large());
    Bytes payload;
    payload.reserve(total);
    payload.push_back(static_cast<std::uint8_t>(keys.tag));
    payload.push_back(static_cast<std::uint8_t>(values.tag));
    // The sorted flag is stored as the byte 0 or 1, and readers never act on it.
    payload.push_back(sorted ? 1 : 0);
    QZ_TRY(common::write_quic_varint(payload, keys.count));
    QZ_TRY(common::write_quic_varint(payload, keys.region.size()));
    common::append(payload, keys.region);
    common::append(payload, values.region);
    return make_typed_ext(serialization::ext_code::kTypedMap, std::move(payload));
}

Result<TypedMapView, WireError> typedmap_header(ByteSpan payload) {
    // A payload of three bytes or fewer has no room for the count varint after the two tags and
    // the sorted byte.
    if (payload.size() <= 3) return Unexpected(WireError::truncated());
    const auto count = common::read_quic_varint(payload.subspan(3));
    if (!count) return Unexpected(WireError::truncated());
    // This caps the count by the bytes after the three header bytes, a cheap ceiling applied
    // before the regions are walked.
    if (count->value > payload.size() - 3) return Unexpected(WireError::invalid("typedmap count exceeds payload"));
    const ByteSpan after_count = payload.subspan(3 + count->length);
    const auto key_length = common::read_quic_varint(after_count);
    if (!key_length) return Unexpected(WireError::truncated());
    const ByteSpan after_length = after_count.subspan(key_length->length);
    // A key length longer than what remains means the payload was cut.
    if (key_length->value > after_length.size()) return Unexpected(WireError::truncated());
    const ByteSpan key_region = after_length.first(key_length->value);
    const ByteSpan value_region = after_length.subspan(key_length->value);
    // Both regions are checked against the same count, so keys and values always pair up one to
    // one.
    const TypedRegion keys = QZ_TRY(typedmap_region_check(payload[0], key_region, count->value));
    const TypedRegion values = QZ_TRY(typedmap_region_check(payload[1], value_region, count->value));
    return TypedMapView{keys.tag, values.tag, payload[2], count->value, keys, values};
}

// For fixed tags, the region must be exactly count times width bytes, so 3 elements of a 2-byte
// tag need 6 bytes. The product is computed with an overflow check so a huge count cannot wrap to
// a small match.
Result<TypedRegion, WireError> typedmap_region_check(std::uint8_t tag, ByteSpan region, std::uint64_t count) {
    if (is_fixed_tag(tag)) {
        std::uint64_t expected = 0;
        if (__builtin_mul_overflow(count, std::uint64_t{dtype_width(tag)}, &expected))
            return Unexpected(WireError::too_large());
        if (region.size() != expected) return Unexpected(WireError::invalid("typedmap num region length"));
        // A fixed region fills only `elements`, leaving directory and data empty.
        return TypedRegion{static_cast<DType>(tag), count, region, {}, {}};
    }
    if (is_var_tag(tag)) {
        // split_offset_directory separates the offsets from the data and checks them, reporting
        // errors with the "typedmap offset" label.
        const OffsetDirectory split = QZ_TRY(split_offset_directory(region, count, "typedmap offset"));
        return TypedRegion{static_cast<DType>(tag), count, {}, split.directory, split.data};
    }
    return Unexpected(WireError::invalid("typedmap tag"));
}

std::optional<ByteSpan> typed_region_item(const TypedRegion& region, std::uint64_t i) {
    if (i >= region.count) return std::nullopt;
    const std::size_t width = dtype_width(static_cast<std::uint8_t>(region.tag));
    if (width != 0) {
        // This guards regions that did not come from typedmap_region_check; a checked region holds
        // exactly count times width bytes.
        if (region.elements.size() / width <= i) return std::nullopt;
        return region.elements.subspan(i * width, width);
    }
    const auto range = offset_table_entry(region.directory, region.count, region.data.size(), i);
    // The range is checked again before slicing, so a bad start/end pair gives none rather than a
    // slice outside the data.
    if (!range || range->end < range->start || range->end > region.data.size()) return std::nullopt;
    return region.data.subspan(range->start, range->end - range->start);
}

// The directory cursor gets count 0 for fixed tags so it yields nothing, and the width decides
// which path next() takes.
TypedRegionCursor::TypedRegionCursor(const TypedRegion& region)
    : region_(region),
      width_(dtype_width(static_cast<std::uint8_t>(region.tag))),
      directory_(region.directory, region.data, width_ == 0 ? region.count : 0) {}

std::optional<ByteSpan> TypedRegionCursor::next() {
    if (width_ == 0) {
        auto item = directory_.next();
        // Copying the directory cursor's index keeps index() correct on the str/bin path.
        index_ = directory_.index();
        return item;
    }
    if (index_ >= region_.count) return std::nullopt;
    const std::uint64_t i = index_++;
    // For fixed tags this mirrors the bound check in typed_region_item, so the cursor and random
    // access agree.
    if (region_.elements.size() / width_ <= i) return std::nullopt;
    return region_.elements.subspan(i * width_, width_);
}

}  // namespace qzfastobjects::typed
