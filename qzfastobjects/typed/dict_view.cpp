#include "qzfastobjects/typed/dict_view.hpp"

#include <limits>

#include "qzfastobjects/serialization/decoder.hpp"
#include "qzfastobjects/serialization/encoder.hpp"
#include "qzfastobjects/serialization/ext_code.hpp"
#include "qzfastobjects/common/utf8.hpp"
#include "qzfastobjects/common/quic_varint.hpp"

namespace qzfastobjects::typed {
namespace {

using serialization::MsgpackError;
using serialization::Unexpected;

constexpr std::string_view kValueReason = "typed msgpack value";
constexpr std::uint8_t kEmptyMap[] = {0x80};

constexpr bool is_map_marker(std::uint8_t b) { return (b >= 0x80 && b <= 0x8F) || b == 0xDE || b == 0xDF; }

constexpr WireError value_error(MsgpackError error) { return serialization::to_wire_error(error, kValueReason); }

struct Header {
    std::uint64_t count;
    std::size_t length;
};

// The map header at the start of `bytes`; none when it is cut short. The caller has
// checked the marker.
std::optional<Header> map_header(ByteSpan bytes) {
    const std::uint8_t first = bytes[0];
    if (first <= 0x8F) return Header{first & 0x0Fu, 1};
    const std::size_t length = first == 0xDE ? 3 : 5;
    if (bytes.size() < length) return std::nullopt;
    return Header{common::get_be(bytes.data() + 1, static_cast<unsigned>(length - 1)), length};
}

// Keys are nearly always strings: those are read here directly, with the decoder's own
// checks (length within the bytes, strict UTF-8); everything else goes to the decoder.
std::optional<std::string_view> read_str_key(ByteSpan bytes, std::size_t& pos) {
    const std::uint8_t marker = bytes[pos];
    std::size_t header = 1;
    std::size_t length = 0;
    if (marker >= 0xA0 && marker <= 0xBF) {
        length = marker & 0x1F;
    } else if (marker >= 0xD9 && marker <= 0xDB) {
        header = 1 + (std::size_t{1} << (marker - 0xD9));
        if (bytes.size() - pos < header) return std::nullopt;
        length = static_cast<std::size_t>(common::get_be(bytes.data() + pos + 1, static_cast<unsigned>(header - 1)));
    } else {
        return std::nullopt;
    }
    if (bytes.size() - pos - header < length) return std::nullopt;
    const std::uint8_t* text = bytes.data() + pos + header;
    if (!common::is_valid_utf8(common::ByteSpan(text, length))) return std::nullopt;
    pos += header + length;
    return std::string_view(reinterpret_cast<const char*>(text), length);
}

// Reads the key at `pos` and moves past it; the key's text when it is a string.
Result<std::optional<std::string_view>, WireError> read_key(ByteSpan bytes, std::size_t& pos) {
    if (pos < bytes.size()) {
        if (const auto text = read_str_key(bytes, pos)) return std::optional(*text);
    }
    auto key = serialization::decode_value_view(bytes.data(), bytes.size(), pos);
    if (!key) return Unexpected(value_error(key.error()));
    if (const auto* text = key->get_if<serialization::view::Str>()) return std::optional(text->text);
    return std::optional<std::string_view>();
}

Result<void, WireError> skip(ByteSpan bytes, std::size_t& pos) {
    auto skipped = serialization::skip_value(bytes.data(), bytes.size(), pos);
    if (!skipped) return Unexpected(value_error(skipped.error()));
    return {};
}

Result<std::size_t, WireError> skip_offset(ByteSpan bytes, std::size_t pos, std::uint64_t& offset) {
    const auto varint = common::read_quic_varint(bytes.subspan(pos));
    if (!varint) return Unexpected(WireError::truncated());
    offset = varint->value;
    return pos + varint->length;
}

Result<common::QuicVarint, WireError> fdmap_count(ByteSpan payload) {
    const auto count = common::read_quic_varint(payload);
    if (!count) return Unexpected(WireError::truncated());
    if (count->value > payload.size()) return Unexpected(WireError::invalid("fdmap count exceeds payload"));
    return *count;
}

Result<std::optional<ByteSpan>, WireError> lookup_map(ByteSpan bytes, std::string_view key) {
    if (bytes.empty()) return Unexpected(WireError::truncated());
    if (!is_map_marker(bytes[0])) return Unexpected(WireError::invalid("dict: not a msgpack map"));
    const auto header = map_header(bytes);
    if (!header) return Unexpected(WireError::truncated());
    std::size_t pos = header->length;
    for (std::uint64_t i = 0; i < header->count; ++i) {
        const auto text = QZ_TRY(read_key(bytes, pos));
        const std::size_t start = pos;
        QZ_TRY(skip(bytes, pos));
        if (text && *text == key) return std::optional(bytes.subspan(start, pos - start));
    }
    return std::optional<ByteSpan>();
}

// Reads the whole directory even after a match, so that damage anywhere in it fails the
// lookup, then jumps straight to the value.
Result<std::optional<ByteSpan>, WireError> lookup_fdmap(ByteSpan payload, std::string_view key) {
    const common::QuicVarint count = QZ_TRY(fdmap_count(payload));
    std::size_t pos = count.length;
    std::optional<std::uint64_t> match;
    for (std::uint64_t i = 0; i < count.value; ++i) {
        const auto text = QZ_TRY(read_key(payload, pos));
        std::uint64_t offset = 0;
        pos = QZ_TRY(skip_offset(payload, pos, offset));
        if (!match && text && *text == key) match = offset;
    }
    if (!match) return std::optional<ByteSpan>();
    if (*match > std::numeric_limits<std::size_t>::max() - pos) return Unexpected(WireError::too_large());
    const std::size_t start = pos + static_cast<std::size_t>(*match);
    std::size_t end = start;
    QZ_TRY(skip(payload, end));
    return std::optional(payload.subspan(start, end - start));
}

}  // namespace

Result<DictView, WireError> dict_view_from_bytes(ByteSpan bytes) {
    if (bytes.empty()) return Unexpected(WireError::truncated());
    std::size_t pos = 0;
    if (is_map_marker(bytes[0])) {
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
    return DictView(DictView::Form::Fdmap, ext->payload);
}

Result<DictView, WireError> dict_view_new(ByteSpan bytes) {
    if (bytes.empty()) return DictView(DictView::Form::MsgpackMap, kEmptyMap);
    return dict_view_from_bytes(bytes);
}

Result<std::optional<ByteSpan>, WireError> dict_view_lookup(const DictView& view, std::string_view key) {
    return view.form() == DictView::Form::Fdmap ? lookup_fdmap(view.bytes(), key) : lookup_map(view.bytes(), key);
}

DictViewIter dict_view_iter(const DictView& view) {
    const ByteSpan bytes = view.bytes();
    DictViewIter iter{view.form(), bytes};
    if (view.form() == DictView::Form::MsgpackMap) {
        if (bytes.empty() || !is_map_marker(bytes[0])) return iter;
        const auto header = map_header(bytes);
        if (!header || header->count > bytes.size() - header->length) return iter;
        iter.pos = header->length;
        iter.remaining = header->count;
        return iter;
    }
    const auto count = fdmap_count(bytes);
    if (!count) return iter;
    std::size_t pos = count->length;
    for (std::uint64_t i = 0; i < count->value; ++i) {
        std::uint64_t offset = 0;
        if (!read_key(bytes, pos)) return iter;
        const auto next = skip_offset(bytes, pos, offset);
        if (!next) return iter;
        pos = *next;
    }
    iter.pos = count->length;
    iter.remaining = count->value;
    return iter;
}

std::optional<std::string_view> dict_view_next_key(DictViewIter& iter) {
    while (iter.remaining > 0) {
        const auto text = read_key(iter.bytes, iter.pos);
        bool stepped = text.has_value();
        if (stepped && iter.form == DictView::Form::Fdmap) {
            std::uint64_t offset = 0;
            const auto next = skip_offset(iter.bytes, iter.pos, offset);
            stepped = next.has_value();
            if (stepped) iter.pos = *next;
        } else if (stepped) {
            stepped = skip(iter.bytes, iter.pos).has_value();
        }
        if (!stepped) {
            iter.remaining = 0;
            return std::nullopt;
        }
        --iter.remaining;
        if (*text) return **text;
    }
    return std::nullopt;
}

}  // namespace qzfastobjects::typed
