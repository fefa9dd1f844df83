#pragma once
// A borrowed view of a stored map, for reading one field without decoding the map: an
// fdmap payload (extension type 30 with its header stripped) or a whole plain MessagePack
// map. Lookups walk keys as borrowed views, step over values, and return the found value's
// bytes as a slice of the viewed bytes. The caller keeps those bytes alive. The fdmap form
// is read through fdmap's own directory reader, so the view and the fdmap routines agree on
// what a directory holds.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "qzfastobjects/common/bytes.hpp"
#include "qzfastobjects/serialization/errors.hpp"

namespace qzfastobjects::typed {

using common::ByteSpan;
using serialization::Result;
using serialization::WireError;

class DictView {
public:
    enum class Form : std::uint8_t { Fdmap, MsgpackMap };

    constexpr DictView(Form form, ByteSpan bytes) : form_(form), bytes_(bytes) {}

    constexpr Form form() const { return form_; }
    // The fdmap payload, or the whole map with its header.
    constexpr ByteSpan bytes() const { return bytes_; }

private:
    Form form_;
    ByteSpan bytes_;
};

// A view of bytes that are exactly one MessagePack map or one extension value of type 30.
// Errors: Truncated (empty or cut short), "dict: trailing bytes after msgpack map",
// "typed msgpack value", "dict: expected fdmap-ext(30) or msgpack-map". An fdmap payload
// is not checked here; damage shows when a lookup or an iteration reaches it.
Result<DictView, WireError> dict_view_from_bytes(ByteSpan bytes);

// As dict_view_from_bytes, except that empty bytes view the empty map.
Result<DictView, WireError> dict_view_new(ByteSpan bytes);

// The bytes of the value under the first entry whose key is a string with exactly these
// bytes, or none. Damage the walk meets: Truncated, "typed msgpack value", "dict: not a
// msgpack map", "fdmap count exceeds payload", TooLarge. The fdmap form reads its whole
// directory, so damage anywhere in it fails every lookup.
Result<std::optional<ByteSpan>, WireError> dict_view_lookup(const DictView& view, std::string_view key);

// One pass over a view's string keys in stored order, duplicates included.
struct DictViewIter {
    DictView::Form form;
    ByteSpan bytes;
    std::size_t pos = 0;          // the next directory entry, or the next key of the map
    std::uint64_t remaining = 0;  // entries not yet visited; 0 after any damage
};

// Positioned before the first entry. Bytes whose header or (fdmap) directory is damaged
// give an iterator with nothing to visit.
DictViewIter dict_view_iter(const DictView& view);

// The next string key, borrowed from the viewed bytes; entries with keys of other kinds
// are passed over. None at the end of the map and at the first damaged entry.
std::optional<std::string_view> dict_view_next_key(DictViewIter& iter);

}  // namespace qzfastobjects::typed
