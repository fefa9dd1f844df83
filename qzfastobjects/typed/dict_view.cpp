/*
 * Implements the dict view. dict_view_from_bytes picks the form from the first byte: a map marker
 * means one whole plain map, and anything else must decode as one extension value with the fdmap
 * code, whose payload alone is kept. Lookup and iteration branch on that form. Plain maps are
 * walked entry by entry here, while fdmap payloads go to fdmap's routines with kFdmapReasons. A
 * DictViewIter from dict_view_iter carries the position and count between calls of
 * dict_view_next_key.
 */
#include "qzfastobjects/typed/dict_view.hpp"

#include "qzfastobjects/fdmap/entry_key.hpp"
#include "qzfastobjects/fdmap/fdmap_directory.hpp"
#include "qzfastobjects/fdmap/fdmap_lookup.hpp"
#include "qzfastobjects/fdmap/map_header.hpp"
#include "qzfastobjects/serialization/decoder.hpp"
#include "qzfastobjects/serialization/ext_code.hpp"
#include "qzfastobjects/serialization/wire_forms.hpp"

namespace qzfastobjects::typed {
namespace {

using serialization::MsgpackError;
using serialization::Unexpected;
using serialization::wire::is_map_marker;

// The view speaks of damage in its own words; fdmap maps are read by fdmap's directory
// reader with these reasons.
constexpr std::string_view kValueReason = "typed msgpack value";
constexpr fdmap::DirectoryReasons kFdmapReasons{fdmap::kCountExceedsReason, kValueReason};
// One fixmap marker byte serves as the empty map; as a static array, it outlives any view that
// points at it.
constexpr std::uint8_t kEmptyMap[] = {serialization::wire::marker::kFixMap};

constexpr WireError value_error(MsgpackError error) { return serialization::to_wire_error(error, kValueReason); }

// Callers treat none as a key of another kind and pass that entry over.
Result<std::optional<std::string_view>, WireError> read_key(ByteSpan bytes, std::size_t& pos) {
    return fdmap::read_entry_key(bytes, pos, kValueReason);
}

Result<void, WireError> skip(ByteSpan bytes, std::size_t& pos) {
    auto skipped = serialization::skip_value(bytes.data(), bytes.size(), pos);
    if (!skipped) return Unexpected(value_error(skipped.error()));
    return {};
}

Result<std::optional<ByteSpan>, WireError> lookup_map(ByteSpan bytes, std::string_view key) {
    if (bytes.empty()) return Unexpected(WireError::truncated());
    if (!is_map_marker(bytes[0])) return Unexpected(WireError::invalid("dict: not a msgpack map"));
    const fdmap::MapHeader header = QZ_TRY(fdmap::read_map_header(bytes));
    // Entries start right after the map header; pos then moves through key, value, key, value.
    std::size_t pos = header.length;
    for (std::uint64_t i = 0; i < header.count; ++i) {
        const auto text = QZ_TRY(read_key(bytes, pos));
        // The value is skipped before the key is compared, so pos reaches the next key whether or
        // not this entry matches. The first match wins, and later duplicates are not reached.
        const std::size_t start = pos;
        QZ_TRY(skip(bytes, pos));
        if (text && *text == key) return std::optional(bytes.subspan(start, pos - start));
    }
    return std::optional<ByteSpan>();
}

}  // namespace

Result<DictView, WireError> dict_view_from_bytes(ByteSpan bytes) {
    if (bytes.empty()) return Unexpected(WireError::truncated());
    std::size_t pos = 0;
    if (is_map_marker(bytes[0])) {
        // Skipping the whole map checks its structure up front and finds its end, so the plain
        // form is fully walked here, unlike the fdmap form.
        QZ_TRY(skip(bytes, pos));
        if (pos != bytes.size()) return Unexpected(WireError::invalid("dict: trailing bytes after msgpack map"));
        return DictView(DictView::Form::MsgpackMap, bytes);
    }
    auto value = serialization::decode_value_view(bytes.data(), bytes.size(), pos);
    if (!value) return Unexpected(value_error(value.error()));
    if (pos != bytes.size()) return Unexpected(WireError::invalid(kValueReason));
    const auto* ext = value->get_if<serialization::view::Ext>();
    if (ext == nullptr || ext->code != serialization::ext_code::kFdmap)
        return Unexpected(WireError::invalid("dict: expected fdmap-ext(30) or msgpack-map"));
    // The view keeps only the payload, which is what the fdmap routines read.
    return DictView(DictView::Form::Fdmap, ext->payload);
}

Result<DictView, WireError> dict_view_new(ByteSpan bytes) {
    if (bytes.empty()) return DictView(DictView::Form::MsgpackMap, kEmptyMap);
    return dict_view_from_bytes(bytes);
}

Result<std::optional<ByteSpan>, WireError> dict_view_lookup(const DictView& view, std::string_view key) {
    if (view.form() == DictView::Form::Fdmap) return fdmap::lookup_fdmap_value(view.bytes(), key, kFdmapReasons);
    return lookup_map(view.bytes(), key);
}

DictViewIter dict_view_iter(const DictView& view) {
    const ByteSpan bytes = view.bytes();
    DictViewIter iter{view.form(), bytes};
    if (view.form() == DictView::Form::MsgpackMap) {
        if (bytes.empty() || !is_map_marker(bytes[0])) return iter;
        const auto header = fdmap::read_map_header(bytes);
        // Every entry takes at least one byte, so a count above the bytes after the header cannot
        // hold. Such a header, like a damaged one, leaves remaining at 0.
        if (!header || header->count > bytes.size() - header->length) return iter;
        iter.pos = header->length;
        iter.remaining = header->count;
        return iter;
    }
    // The whole directory must read before the first key is handed out.
    auto directory = fdmap::FdmapDirectoryReader::open(bytes, kFdmapReasons);
    // Any failure while opening or reading the directory returns the iterator with remaining 0, so
    // damage gives an empty pass rather than a partial one.
    if (!directory) return iter;
    fdmap::FdmapDirEntry entry;
    while (!directory->done()) {
        if (!directory->next(entry)) return iter;
    }
    // pos is set just past the count, at the first directory entry, which dict_view_next_key reads
    // again one by one.
    iter.pos = directory->count().length;
    iter.remaining = directory->count().count;
    return iter;
}

std::optional<std::string_view> dict_view_next_key(DictViewIter& iter) {
    while (iter.remaining > 0) {
        std::optional<std::string_view> text;
        bool stepped = false;
        if (iter.form == DictView::Form::Fdmap) {
            fdmap::FdmapDirEntry entry;
            stepped = fdmap::read_fdmap_dir_entry(iter.bytes, iter.pos, kValueReason, entry).has_value();
            text = entry.key_text;
        } else if (const auto key = read_key(iter.bytes, iter.pos)) {
            text = *key;
            stepped = skip(iter.bytes, iter.pos).has_value();
        }
        // Damage ends the pass for good: remaining is zeroed, so later calls also return none.
        if (!stepped) {
            iter.remaining = 0;
            return std::nullopt;
        }
        --iter.remaining;
        // An entry whose key is not a string still counts as visited, and the loop moves on to the
        // next one.
        if (text) return text;
    }
    return std::nullopt;
}

}  // namespace qzfastobjects::typed
