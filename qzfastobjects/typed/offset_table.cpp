#include "qzfastobjects/typed/offset_table.hpp"

namespace qzfastobjects::typed {

using serialization::Unexpected;

std::optional<ItemRange> offset_table_entry(ByteSpan directory, std::uint64_t count,
                                            std::uint64_t data_length, std::uint64_t i) {
    if (i >= count) return std::nullopt;
    std::size_t pos = 0;
    for (std::uint64_t skipped = 0; skipped < i; ++skipped) {
        const auto offset = common::read_quic_varint(directory.subspan(pos));
        if (!offset) return std::nullopt;
        pos += offset->length;
    }
    const auto start = common::read_quic_varint(directory.subspan(pos));
    if (!start) return std::nullopt;
    if (i + 1 >= count) return ItemRange{start->value, data_length};
    const auto end = common::read_quic_varint(directory.subspan(pos + start->length));
    if (!end) return std::nullopt;
    return ItemRange{start->value, end->value};
}

Result<OffsetDirectory, WireError> split_offset_directory(ByteSpan bytes, std::uint64_t count,
                                                          std::string_view offset_reason) {
    // The data length is known only once the last offset is read, and the offsets must
    // not decrease; so the order is checked on the way and, the offsets being sorted,
    // only the last one is held against the data length. Truncation still wins, as the
    // directory is read whole before any offset is judged.
    std::size_t pos = 0;
    std::uint64_t previous = 0;
    bool ordered = true;
    for (std::uint64_t i = 0; i < count; ++i) {
        const auto offset = common::read_quic_varint(bytes.subspan(pos));
        if (!offset) return Unexpected(WireError::truncated());
        pos += offset->length;
        if (offset->value < previous) ordered = false;
        previous = offset->value;
    }
    OffsetDirectory split{bytes.first(pos), bytes.subspan(pos)};
    if (count != 0 && (!ordered || previous > split.data.size()))
        return Unexpected(WireError::invalid(offset_reason));
    return split;
}

bool OffsetDirectoryCursor::read_offset(std::uint64_t& value) {
    const auto offset = common::read_quic_varint(directory_.subspan(pos_));
    if (!offset) return false;
    pos_ += offset->length;
    value = offset->value;
    return true;
}

std::optional<ByteSpan> OffsetDirectoryCursor::next() {
    if (index_ >= count_) return std::nullopt;
    const std::uint64_t i = index_++;
    if (broken_) return std::nullopt;
    // Each offset ends one item and starts the next, so it is read once.
    if (i == 0 && !read_offset(start_)) {
        broken_ = true;
        return std::nullopt;
    }
    std::uint64_t end = data_.size();
    if (i + 1 < count_ && !read_offset(end)) {
        broken_ = true;
        return std::nullopt;
    }
    const std::uint64_t start = start_;
    start_ = end;
    if (end < start || end > data_.size()) return std::nullopt;
    return data_.subspan(start, end - start);
}

}  // namespace qzfastobjects::typed
