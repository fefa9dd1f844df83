#pragma once
// Reading the key of one entry, in an fdmap directory or a plain map, as every keyed reader
// needs it: its text when it is a string, nothing else. Keys are nearly always strings, so
// those are read here directly, with the decoder's own checks (length within the bytes,
// strict UTF-8); any other key, and any string that fails those checks, goes to the
// decoder, which then reports the fault.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "qzfastobjects/common/bytes.hpp"
#include "qzfastobjects/common/utf8.hpp"
#include "qzfastobjects/fdmap/fdmap_error.hpp"
#include "qzfastobjects/serialization/decoder.hpp"
#include "qzfastobjects/serialization/wire_forms.hpp"

namespace qzfastobjects::fdmap {

namespace detail {

// The text of a well-formed string at `pos`, moving past it; none, with `pos` unchanged,
// for anything else.
inline std::optional<std::string_view> read_plain_str(common::ByteSpan bytes, std::size_t& pos) {
    namespace wire = serialization::wire;
    const std::size_t header = wire::length_header_size(wire::kStrForms, bytes[pos]);
    if (header == 0 || bytes.size() - pos < header) return std::nullopt;
    const std::size_t length = wire::read_length(wire::kStrForms, bytes.data() + pos, header);
    if (bytes.size() - pos - header < length) return std::nullopt;
    const std::uint8_t* text = bytes.data() + pos + header;
    // The prefix check directly: one call per key, not two.
    if (common::valid_utf8_prefix(common::ByteSpan(text, length)) != length) return std::nullopt;
    pos += header + length;
    return std::string_view(reinterpret_cast<const char*>(text), length);
}

}  // namespace detail

// Reads the key at `pos` and moves past it. A key that is no well-formed MessagePack value:
// Invalid(`reason`), or Truncated when it is cut short; `reason` must be a string literal.
inline Result<std::optional<std::string_view>, WireError> read_entry_key(common::ByteSpan bytes, std::size_t& pos,
                                                                         std::string_view reason) {
    if (pos < bytes.size()) {
        if (const auto text = detail::read_plain_str(bytes, pos)) return std::optional(*text);
    }
    auto key = serialization::decode_value_view(bytes.data(), bytes.size(), pos);
    if (!key) return Unexpected(serialization::to_wire_error(key.error(), reason));
    if (const auto* text = key->get_if<serialization::view::Str>()) return std::optional(text->text);
    return std::optional<std::string_view>();
}

}  // namespace qzfastobjects::fdmap
