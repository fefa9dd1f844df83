#pragma once
// typedmap (extension 34): key tag, value tag, the caller's sorted byte, the entry count,
// the key region's length, the key region, and the value region to the end. A region is
// n fixed-width elements little-endian, or for str/bin an offset directory and its data.
// Keys may repeat and are kept in stored order.

#include <cstdint>
#include <optional>

#include "qzfastobjects/common/bytes.hpp"
#include "qzfastobjects/serialization/errors.hpp"
#include "qzfastobjects/serialization/value.hpp"
#include "qzfastobjects/typed/dtype.hpp"
#include "qzfastobjects/typed/offset_table.hpp"
#include "qzfastobjects/typed/typed_column.hpp"

namespace qzfastobjects::typed {

// A validated column region; slices borrow the payload.
struct TypedRegion {
    DType tag;
    std::uint64_t count;
    ByteSpan elements;   // fixed-width tags: exactly count * width bytes
    ByteSpan directory;  // str/bin: the offsets
    ByteSpan data;       // str/bin: everything after them
};

struct TypedMapView {
    DType key_tag;
    DType value_tag;
    std::uint8_t sorted;  // as stored; nothing depends on it
    std::uint64_t count;
    TypedRegion keys;
    TypedRegion values;
};

// The finished Value::Ext 34. Columns of different lengths: Invalid "typed_map key/value
// count mismatch"; a payload of 2^32 bytes or more: TooLarge.
Result<Value, WireError> build_typed_map(const TypedColumn& keys, const TypedColumn& values, bool sorted);

// Validates a typedmap payload. Three bytes or fewer, a cut count or key region length,
// or a key region longer than what follows: Truncated. A count above the payload length
// - 3: Invalid "typedmap count exceeds payload". Then the key region, then the value
// region, through typedmap_region_check.
Result<TypedMapView, WireError> typedmap_header(ByteSpan payload);

// Validates one region of `count` elements of `tag`: fixed-width regions must be exactly
// count * width bytes (Invalid "typedmap num region length"; TooLarge when that product
// overflows); str/bin directories must be whole (Truncated) with offsets that neither
// decrease nor pass the data (Invalid "typedmap offset"); other tags are Invalid
// "typedmap tag".
Result<TypedRegion, WireError> typedmap_region_check(std::uint8_t tag, ByteSpan region, std::uint64_t count);

// Element i of a validated region: its fixed-width bytes or its str/bin item; none when i
// is out of range or the item does not lie within the data.
std::optional<ByteSpan> typed_region_item(const TypedRegion& region, std::uint64_t i);

// Reads the elements of a validated region in order in one pass; the i-th call of next()
// gives what typed_region_item(region, i) gives.
class TypedRegionCursor {
public:
    explicit TypedRegionCursor(const TypedRegion& region);

    std::optional<ByteSpan> next();
    std::uint64_t index() const { return index_; }

private:
    TypedRegion region_;
    std::size_t width_;
    std::uint64_t index_ = 0;
    OffsetDirectoryCursor directory_;
};

}  // namespace qzfastobjects::typed
