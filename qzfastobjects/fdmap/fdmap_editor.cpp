/*
 * Implements FdmapEditor. set records fields in insertion order with a key index, and apply
 * rebuilds the map as slices: stored entries keep their bytes, pending keys get freshly encoded
 * values, and the slices go to write_fdmap_ext_from_slices.
 */
#include "qzfastobjects/fdmap/fdmap_editor.hpp"

#include "qzfastobjects/fdmap/fdmap_writer.hpp"
#include "qzfastobjects/fdmap/msgpack_str.hpp"
#include "qzfastobjects/serialization/encoder.hpp"

namespace qzfastobjects::fdmap {

void FdmapEditor::set(std::string key, Value value) {
    // A repeated key overwrites in place, so its position in pending_ stays that of its first set.
    if (const auto found = index_.find(key); found != index_.end()) {
        pending_[found->second].second = std::move(value);
        return;
    }
    index_.emplace(key, pending_.size());
    pending_.emplace_back(std::move(key), std::move(value));
}

Result<Bytes, WireError> FdmapEditor::apply() && {
    const auto& entries = map_.directory().entries;

    // New keys and values live here; slices point into their heap buffers, which stay put
    // when this list grows.
    std::vector<Bytes> written;
    written.reserve(2 * pending_.size());
    auto encode = [&](const Value& value) -> Result<ByteSpan, WireError> {
        Bytes& bytes = written.emplace_back();
        auto encoded = serialization::encode_value(value, bytes, 0);
        if (!encoded) return Unexpected(fdmap_value_error(encoded.error()));
        return ByteSpan(bytes);
    };

    std::vector<bool> done(pending_.size(), false);
    std::vector<FdmapSlices> slices;
    slices.reserve(entries.size() + pending_.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        FdmapSlices slice{map_.key(i), map_.value(i)};
        if (entries[i].key_text) {
            // done marks a pending key as used, so only the first stored entry with that key takes
            // the new value, and later duplicates keep their stored bytes.
            if (const auto found = index_.find(*entries[i].key_text); found != index_.end() && !done[found->second]) {
                done[found->second] = true;
                slice.value = QZ_TRY(encode(pending_[found->second].second));
            }
        }
        slices.push_back(slice);
    }
    // Pending keys that no stored entry had are appended in the order they were first set, each
    // key written as a MessagePack string.
    for (std::size_t j = 0; j < pending_.size(); ++j) {
        if (done[j]) continue;
        Bytes& key = written.emplace_back();
        if (!write_msgpack_str(key, pending_[j].first)) return Unexpected(WireError::invalid(kFdmapValueReason));
        const ByteSpan value = QZ_TRY(encode(pending_[j].second));
        slices.push_back({key, value});
    }

    Bytes out;
    QZ_TRY(write_fdmap_ext_from_slices(slices, out));
    return out;
}

}  // namespace qzfastobjects::fdmap
