/*
 * Writes and reads both vararray layouts. The two writers size the payload exactly in a first
 * pass, then write the kind byte, the count and either per-item length prefixes or a start-offset
 * directory followed by the data. Both header readers share read_prefix, and the directory reader
 * also splits and checks the offsets. vararray_item gives random access, walking from the start
 * for sequential views. VarArrayCursor reads items in order in one pass and returns the same items
 * that vararray_item would. Every view slice borrows the payload.
 */
#include "qzfastobjects/typed/vararray.hpp"

#include "qzfastobjects/serialization/ext_code.hpp"
#include "qzfastobjects/typed/item_bytes.hpp"
#include "qzfastobjects/typed/typed_payload.hpp"

namespace qzfastobjects::typed {

using serialization::Unexpected;

namespace {

// The payload is sized exactly before it is written, so a request over the ceiling is
// refused without allocating and a good one allocates once.
template <class Item>
Result<Value, WireError> write_sequential(VarKind kind, std::span<const Item> items) {
    // The total starts with the kind byte and the count varint. For example, items "hi" and ""
    // come to 1 + 1 + (1 + 2) + (1 + 0) = 6 bytes: 00 02 02 'h' 'i' 00.
    std::uint64_t total = 1 + common::quic_varint_size(items.size());
    for (const Item& item : items) {
        const std::size_t length = item_bytes(item).size();
        const std::size_t prefix = common::quic_varint_size(length);
        // A zero prefix size means this item's length cannot be encoded as a varint.
        if (prefix == 0) return Unexpected(WireError::too_large());
        total += prefix + length;
        // The ceiling is checked after each item, so sizing stops at the first item that pushes
        // the payload over it.
        if (total > kMaxTypedPayload) return Unexpected(WireError::too_large());
    }
    Bytes payload;
    payload.reserve(total);
    payload.push_back(static_cast<std::uint8_t>(kind));
    QZ_TRY(common::write_quic_varint(payload, items.size()));
    for (const Item& item : items) {
        const ByteSpan bytes = item_bytes(item);
        QZ_TRY(common::write_quic_varint(payload, bytes.size()));
        common::append(payload, bytes);
    }
    return make_typed_ext(serialization::ext_code::kVarArraySeq, std::move(payload));
}

// Only start offsets are written; each item's end is the next start, or the end of the data for
// the last item. For example, Bin items "ab" and "c" give 01 02 00 02 'a' 'b' 'c', which is 1 + 1
// + (1 + 2) + (1 + 1) = 7 bytes.
template <class Item>
Result<Value, WireError> write_directory(VarKind kind, std::span<const Item> items) {
    std::uint64_t total = 1 + common::quic_varint_size(items.size());
    std::uint64_t offset = 0;
    for (const Item& item : items) {
        const std::size_t prefix = common::quic_varint_size(offset);
        if (prefix == 0) return Unexpected(WireError::too_large());
        const std::size_t length = item_bytes(item).size();
        offset += length;
        total += prefix + length;
        if (total > kMaxTypedPayload) return Unexpected(WireError::too_large());
    }
    Bytes payload;
    payload.reserve(total);
    payload.push_back(static_cast<std::uint8_t>(kind));
    QZ_TRY(common::write_quic_varint(payload, items.size()));
    // The offsets are recomputed from zero so the written values match the sizes counted in the
    // first pass.
    offset = 0;
    for (const Item& item : items) {
        QZ_TRY(common::write_quic_varint(payload, offset));
        offset += item_bytes(item).size();
    }
    // The data block follows the complete directory, so offsets count from its start.
    for (const Item& item : items) common::append(payload, item_bytes(item));
    return make_typed_ext(serialization::ext_code::kVarArrayDir, std::move(payload));
}

struct Prefix {
    VarKind kind;
    std::uint64_t count;
    ByteSpan rest;  // after the count
};

// Shared by both layouts: it reads the kind byte and the count, and leaves the rest for the
// layout-specific reader.
Result<Prefix, WireError> read_prefix(ByteSpan payload) {
    if (payload.empty()) return Unexpected(WireError::truncated());
    // Only kinds 0 (Str) and 1 (Bin) exist, so any higher byte is refused before the cast below.
    if (payload[0] > 1) return Unexpected(WireError::invalid("vararray tag"));
    const ByteSpan after_kind = payload.subspan(1);
    const auto count = common::read_quic_varint(after_kind);
    if (!count) return Unexpected(WireError::truncated());
    // Every item needs at least one byte (its length or its offset), so a larger count
    // cannot be honest and would only drive long walks.
    if (count->value > after_kind.size()) return Unexpected(WireError::invalid("vararray count exceeds payload"));
    return Prefix{static_cast<VarKind>(payload[0]), count->value, after_kind.subspan(count->length)};
}

// One sequential item at `pos`; advances `pos` past it. None when the item runs past
// the end.
std::optional<ByteSpan> read_sequential_item(ByteSpan items, std::size_t& pos) {
    // `pos` is relative to `items`. A length varint cut off at the end gives none, and `pos` is
    // left unchanged.
    const auto length = common::read_quic_varint(items.subspan(pos));
    if (!length) return std::nullopt;
    const std::size_t body = pos + length->length;
    // Because the varint read succeeded, `body` is no greater than items.size(), so comparing
    // against the remaining bytes cannot wrap, unlike adding the length to `body`.
    if (length->value > items.size() - body) return std::nullopt;
    pos = body + length->value;
    return items.subspan(body, length->value);
}

}  // namespace

// All six writers forward to the two templates; item_bytes gives each item's bytes.
Result<Value, WireError> var_array_seq_bytes(VarKind kind, std::span<const ByteSpan> items) {
    return write_sequential(kind, items);
}
Result<Value, WireError> var_array_seq_bytes(VarKind kind, std::span<const Bytes> items) {
    return write_sequential(kind, items);
}
Result<Value, WireError> var_array_seq_bytes(VarKind kind, std::span<const std::string> items) {
    return write_sequential(kind, items);
}
Result<Value, WireError> var_array_dir_bytes(VarKind kind, std::span<const ByteSpan> items) {
    return write_directory(kind, items);
}
Result<Value, WireError> var_array_dir_bytes(VarKind kind, std::span<const Bytes> items) {
    return write_directory(kind, items);
}
Result<Value, WireError> var_array_dir_bytes(VarKind kind, std::span<const std::string> items) {
    return write_directory(kind, items);
}

// The sequential header checks only the prefix; item lengths are found invalid later, when an item
// is read.
Result<VarArrayView, WireError> vararray_seq_header(ByteSpan payload) {
    const Prefix prefix = QZ_TRY(read_prefix(payload));
    return VarArrayView{prefix.kind, VarLayout::Sequential, prefix.count, prefix.rest, {}, {}};
}

Result<VarArrayView, WireError> vararray_dir_header(ByteSpan payload) {
    const Prefix prefix = QZ_TRY(read_prefix(payload));
    // The offsets are split and checked here, with errors reported under the "vararray offset"
    // label.
    const OffsetDirectory split = QZ_TRY(split_offset_directory(prefix.rest, prefix.count, "vararray offset"));
    return VarArrayView{prefix.kind, VarLayout::Directory, prefix.count, {}, split.directory, split.data};
}

std::optional<ByteSpan> vararray_item(const VarArrayView& view, std::uint64_t i) {
    if (view.layout == VarLayout::Directory) {
        const auto range = offset_table_entry(view.directory, view.count, view.data.size(), i);
        // The range is checked again before slicing, so a bad start/end pair gives none instead of
        // an out-of-bounds slice.
        if (!range || range->end < range->start || range->end > view.data.size()) return std::nullopt;
        return view.data.subspan(range->start, range->end - range->start);
    }
    // A sequential read must pass every earlier item, so reaching item i costs i + 1 length reads.
    if (i >= view.count) return std::nullopt;
    std::size_t pos = 0;
    for (std::uint64_t walked = 0;; ++walked) {
        const auto item = read_sequential_item(view.items, pos);
        // The loop ends at item i, since i < count, or at the first item that runs past the end.
        // Each read advances `pos` by at least one length byte, so the walk always moves forward.
        if (!item || walked == i) return item;
    }
}

// The directory cursor gets count 0 for sequential views so it yields nothing on that path.
VarArrayCursor::VarArrayCursor(const VarArrayView& view)
    : layout_(view.layout),
      count_(view.count),
      items_(view.items),
      directory_(view.directory, view.data, view.layout == VarLayout::Directory ? view.count : 0) {}

std::optional<ByteSpan> VarArrayCursor::next() {
    if (layout_ == VarLayout::Directory) {
        auto item = directory_.next();
        index_ = directory_.index();
        return item;
    }
    if (index_ >= count_) return std::nullopt;
    // The index advances even on failure, so index() still counts calls up to the element count.
    ++index_;
    // Once an item runs past the end, no later item can be found: vararray_item would
    // stop at the same place for each of them.
    if (broken_) return std::nullopt;
    auto item = read_sequential_item(items_, pos_);
    // After the first failed read `pos` has not moved, and every later call returns none, matching
    // vararray_item.
    if (!item) broken_ = true;
    return item;
}

}  // namespace qzfastobjects::typed
