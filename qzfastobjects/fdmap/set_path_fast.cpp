// fdmap_set_path: the splice that serves almost every edit. The new value (or, for a key
// missing from the last map, the key and value plus that map's new count) is spliced into
// the stored value region; only the offsets of the top-level entries after the edited one
// change. Whatever the splice cannot express goes to the general path, as does a map whose
// stored layout is not canonical: the splice keeps the stored bytes around the edit, so it
// relies on each value lying where the value before it ends.

#include <array>
#include <cstdint>
#include <span>

#include "qzfastobjects/fdmap/fdmap_ext_payload.hpp"
#include "qzfastobjects/fdmap/fdmap_writer.hpp"
#include "qzfastobjects/fdmap/map_descent.hpp"
#include "qzfastobjects/fdmap/msgpack_str.hpp"
#include "qzfastobjects/fdmap/set_path.hpp"
#include "qzfastobjects/fdmap/verified_fdmap.hpp"
#include "qzfastobjects/serialization/decoder.hpp"
#include "qzfastobjects/serialization/encoder.hpp"
#include "qzfastobjects/serialization/ext_code.hpp"
#include "qzfastobjects/serialization/wire_forms.hpp"

namespace qzfastobjects::fdmap {
namespace {

// The empty map: a fixext 1 whose payload is the entry count 0.
constexpr std::array<std::uint8_t, 3> kEmptyFdmap = {serialization::wire::marker::kFixExt1,
                                                     serialization::ext_code::kFdmap, 0x00};

// Replaces `removed` bytes at `at` (a position in the payload) with `inserted`.
struct Edit {
    std::size_t at;
    std::size_t removed;
    ByteSpan inserted;
};

// Positions of the edit in the payload, or none when the general path must do it.
constexpr std::size_t kMaxEdits = 2;
struct Splice {
    std::array<Edit, kMaxEdits> edits;
    std::size_t count;
    std::int64_t delta;  // change in the value region's length
};

// The stored map with the edits spliced into the target's value: the stored count and keys
// are kept, the target's value changes length, and the value region is the stored one cut
// around the edits with the new bytes between the cuts.
struct SplicedLayout {
    const VerifiedFdmap& level;
    std::size_t target;
    std::uint64_t target_size;
    std::array<ByteSpan, 2 * kMaxEdits + 1> pieces{};
    std::size_t count = 0;

    std::size_t size() const { return level.size(); }
    ByteSpan key(std::size_t i) const { return level.key(i); }
    std::uint64_t value_size(std::size_t i) const { return i == target ? target_size : level.value(i).size(); }
    template <class Put>
    void region(Put put) const {
        for (std::size_t i = 0; i < count; ++i) put(pieces[i]);
    }
};

}  // namespace

Result<Bytes, WireError> fdmap_set_path(ByteSpan bytes, std::span<const std::string_view> segments,
                                        const Value& value) {
    if (bytes.empty()) return set_path_fdmap_level(kEmptyFdmap, segments, value);
    if (!serialization::wire::is_ext_marker(bytes[0])) return Unexpected(WireError::invalid("set_path: not an ext"));
    if (segments.empty()) return set_path_fdmap_level(bytes, segments, value);

    // The payload is what the extension header declares, and the cookie bytes must hold
    // that one value exactly: the general path's own first check, and its faults.
    const ByteSpan payload = QZ_TRY(fdmap_ext_payload(bytes));
    const VerifiedFdmap level = QZ_TRY(verify_fdmap(payload, kSetPathCountReason));
    const auto target = level.find(segments[0]);
    if (!target || !level.canonical()) return set_path_verified_level(level, segments, value);

    const ByteSpan slot = level.value(*target);
    const std::size_t slot_start = static_cast<std::size_t>(slot.data() - payload.data());

    const MapDescent descent = QZ_TRY(descend_maps(slot, 0, segments, 1));
    if (descent.stop == MapDescent::Stop::NotMap ||
        (descent.stop == MapDescent::Stop::Missing && descent.segment + 1 != segments.size()))
        return set_path_verified_level(level, segments, value);

    Bytes encoded;
    if (auto written = serialization::encode_value(value, encoded, 0); !written)
        return Unexpected(fdmap_value_error(written.error()));

    Splice splice{};
    Bytes header;
    Bytes inserted;
    if (descent.stop == MapDescent::Stop::Found) {
        std::size_t end = descent.at;
        auto skipped = serialization::skip_value(slot.data(), slot.size(), end);
        if (!skipped) return Unexpected(fdmap_value_error(skipped.error()));
        const std::size_t removed = end - descent.at;
        splice.edits[0] = {slot_start + descent.at, removed, encoded};
        splice.count = 1;
        splice.delta = static_cast<std::int64_t>(encoded.size()) - static_cast<std::int64_t>(removed);
    } else {
        QZ_TRY(write_map_header(slot[descent.at], descent.header.count + 1, header));
        if (header.size() != descent.header.length) return set_path_verified_level(level, segments, value);
        if (!write_msgpack_str(inserted, segments.back())) return Unexpected(WireError::invalid("set_path: leaf key"));
        common::append(inserted, encoded);
        splice.edits[0] = {slot_start + descent.at, header.size(), header};
        splice.edits[1] = {slot_start + descent.map_end, 0, inserted};
        splice.count = 2;
        splice.delta = static_cast<std::int64_t>(inserted.size());
    }

    const auto target_size = static_cast<std::uint64_t>(static_cast<std::int64_t>(slot.size()) + splice.delta);
    SplicedLayout spliced{level, *target, target_size};
    std::size_t copied = level.directory().end;
    for (std::size_t e = 0; e < splice.count; ++e) {
        const Edit& edit = splice.edits[e];
        spliced.pieces[spliced.count++] = payload.subspan(copied, edit.at - copied);
        spliced.pieces[spliced.count++] = edit.inserted;
        copied = edit.at + edit.removed;
    }
    spliced.pieces[spliced.count++] = payload.subspan(copied);

    Bytes out;
    QZ_TRY(write_fdmap_ext(spliced, out, payload.first(level.directory().count.length)));
    return out;
}

}  // namespace qzfastobjects::fdmap
