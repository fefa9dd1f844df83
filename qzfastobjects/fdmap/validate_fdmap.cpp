/*
 * Checks an fdmap payload completely and recursively. The directory is drained first, and every
 * entry's offset is collected into an OffsetList that stays inline for up to 16 offsets. The value
 * region is then walked in order, and each value must start exactly where the previous one ended.
 * Each fdmap stored directly as a value is validated one level deeper. Finally the values must end
 * exactly at the payload's end.
 */
#include "qzfastobjects/fdmap/validate_fdmap.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "qzfastobjects/fdmap/ext_value.hpp"
#include "qzfastobjects/fdmap/fdmap_directory.hpp"
#include "qzfastobjects/serialization/decoder.hpp"
#include "qzfastobjects/serialization/ext_code.hpp"

namespace qzfastobjects::fdmap {
namespace {

// Cookie maps are small: their offsets fit inline, and only a large directory reaches the
// heap.
class OffsetList {
public:
    void push_back(std::uint64_t offset) {
        if (size_ < inline_.size()) {
            inline_[size_] = offset;
        } else {
            // On the first overflow the 16 inline offsets are copied to the heap, so heap_ then
            // holds every offset in order, and indexing switches to it once size_ passes 16.
            if (heap_.empty()) heap_.assign(inline_.begin(), inline_.end());
            heap_.push_back(offset);
        }
        ++size_;
    }
    std::uint64_t operator[](std::size_t i) const { return size_ <= inline_.size() ? inline_[i] : heap_[i]; }

private:
    std::array<std::uint64_t, 16> inline_{};
    std::vector<std::uint64_t> heap_;
    std::size_t size_ = 0;
};

}  // namespace

Result<void, WireError> validate_fdmap(common::ByteSpan payload, std::size_t depth) {
    if (depth > kMaxFdmapNesting) return Unexpected(WireError::invalid("fdmap nesting too deep"));
    FdmapDirectoryReader directory = QZ_TRY(FdmapDirectoryReader::open(payload));
    const std::size_t n = static_cast<std::size_t>(directory.count().count);
    OffsetList offsets;
    FdmapDirEntry entry;
    while (!directory.done()) {
        QZ_TRY(directory.next(entry));
        offsets.push_back(entry.offset);
    }

    const std::size_t region = directory.position();
    std::size_t pos = region;
    for (std::size_t i = 0; i < n; ++i) {
        // Canonical offsets are running distances from the region start: the first value at 0 and
        // each next one where the previous value ended.
        if (offsets[i] != pos - region) return Unexpected(WireError::invalid("fdmap noncanonical offset"));
        const std::size_t start = pos;
        auto skipped = serialization::skip_value(payload.data(), payload.size(), pos);
        if (!skipped) return Unexpected(fdmap_value_error(skipped.error()));
        const auto value = payload.subspan(start, pos - start);
        if (const auto ext = read_ext_value(value);
            ext && ext->code == serialization::ext_code::kFdmap && ext->total == value.size()) {
            QZ_TRY(validate_fdmap(ext->payload, depth + 1));
        }
    }
    if (pos != payload.size()) return Unexpected(WireError::invalid("fdmap trailing/short value region"));
    return {};
}

}  // namespace qzfastobjects::fdmap
