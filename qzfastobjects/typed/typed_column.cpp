/*
 * Builds the owned TypedColumn values that build_typed_map later joins into a typedmap payload.
 * Fixed-width columns either copy typed elements in little-endian order through
 * append_le_elements, or take caller bytes after checking that they hold whole elements of the
 * tag. Str/bin columns go through var_column, which writes a directory of start offsets and then
 * the items back to back. The fixed-width template is explicitly instantiated here for each
 * element type that the header declares extern.
 */
#include "qzfastobjects/typed/typed_column.hpp"

#include "qzfastobjects/typed/item_bytes.hpp"
#include "qzfastobjects/typed/le_elements.hpp"

namespace qzfastobjects::typed {

using serialization::Unexpected;

namespace {

// Works in two passes so the region is reserved once at its exact size. The first pass adds up the
// varint size of each start offset, and the second writes the offsets and then the items. For
// example, items "ab" and "c" have offsets 0 and 2, each a one-byte varint, so the region is 00 02
// 'a' 'b' 'c' with count 2.
template <class Item>
Result<TypedColumn, WireError> var_column(VarKind kind, std::span<const Item> items) {
    std::uint64_t directory_size = 0;
    std::uint64_t offset = 0;
    for (const Item& item : items) {
        const std::size_t prefix = common::quic_varint_size(offset);
        // A zero size means the running start offset cannot be encoded as a varint, so the whole
        // column is refused before anything is allocated.
        if (prefix == 0) return Unexpected(WireError::too_large());
        directory_size += prefix;
        offset += item_bytes(item).size();
    }
    // Only VarKind::Str gives the str tag; every other kind gives bin.
    TypedColumn column{{}, items.size(), kind == VarKind::Str ? DType::Str : DType::Bin};
    column.region.reserve(directory_size + offset);
    // The second pass recomputes the same start offsets from zero, so the written values match the
    // sizes counted above.
    offset = 0;
    for (const Item& item : items) {
        QZ_TRY(common::write_quic_varint(column.region, offset));
        offset += item_bytes(item).size();
    }
    // The items follow all the offsets, so each offset counts from the start of the item data, not
    // from the start of the region.
    for (const Item& item : items) common::append(column.region, item_bytes(item));
    return column;
}

}  // namespace

template <FixedElement T>
TypedColumn typed_column_from_slice(std::span<const T> elements) {
    // There is no failure path: the tag comes from the element type, and the count equals the
    // number of elements.
    TypedColumn column{{}, elements.size(), DTypeOf<T>::value};
    append_le_elements(column.region, elements);
    return column;
}

Result<TypedColumn, WireError> typed_column_from_le_bytes(DType tag, ByteSpan elements) {
    // A width of zero marks a tag without a fixed width, so str/bin tags are refused here along
    // with unknown ones.
    const std::size_t width = dtype_width(static_cast<std::uint8_t>(tag));
    if (width == 0) return Unexpected(WireError::invalid("typedmap tag"));
    // With width 4, a 12-byte input gives count 3, while a 10-byte input is refused.
    if (elements.size() % width != 0) return Unexpected(WireError::invalid("typedmap num region length"));
    // The bytes are copied, so the column does not borrow `elements`.
    return TypedColumn{Bytes(elements.begin(), elements.end()), elements.size() / width, tag};
}

// The three overloads differ only in item type; item_bytes gives each item's bytes to var_column.
Result<TypedColumn, WireError> typed_var_column_from_slice(VarKind kind, std::span<const ByteSpan> items) {
    return var_column(kind, items);
}
Result<TypedColumn, WireError> typed_var_column_from_slice(VarKind kind, std::span<const Bytes> items) {
    return var_column(kind, items);
}
Result<TypedColumn, WireError> typed_var_column_from_slice(VarKind kind, std::span<const std::string> items) {
    return var_column(kind, items);
}

template TypedColumn typed_column_from_slice<std::uint8_t>(std::span<const std::uint8_t>);
template TypedColumn typed_column_from_slice<std::int8_t>(std::span<const std::int8_t>);
template TypedColumn typed_column_from_slice<std::uint16_t>(std::span<const std::uint16_t>);
template TypedColumn typed_column_from_slice<std::int16_t>(std::span<const std::int16_t>);
template TypedColumn typed_column_from_slice<std::uint32_t>(std::span<const std::uint32_t>);
template TypedColumn typed_column_from_slice<std::int32_t>(std::span<const std::int32_t>);
template TypedColumn typed_column_from_slice<std::uint64_t>(std::span<const std::uint64_t>);
template TypedColumn typed_column_from_slice<std::int64_t>(std::span<const std::int64_t>);
template TypedColumn typed_column_from_slice<float>(std::span<const float>);
template TypedColumn typed_column_from_slice<double>(std::span<const double>);
template TypedColumn typed_column_from_slice<bool>(std::span<const bool>);
template TypedColumn typed_column_from_slice<U256Bytes>(std::span<const U256Bytes>);

}  // namespace qzfastobjects::typed
