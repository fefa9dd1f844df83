#include "qzfastobjects/frame/response_header.hpp"

#include <algorithm>

#include "qzfastobjects/common/byte_cursor.hpp"
#include "qzfastobjects/frame/frame_messages.hpp"
#include "qzfastobjects/frame/frame_varint.hpp"

namespace qzfastobjects::frame {
namespace {

// The first byte: bits 7-6 version, bits 5-4 command kind, bits 3-0 the nibble.
constexpr unsigned kVersionShift = 6;
constexpr unsigned kKindShift = 4;
constexpr std::uint8_t kMaxFirstByte = 0x3F;

// The nibble in its flag form (always for a boolean command).
constexpr std::uint8_t kCookiesBit = 0x08;
constexpr std::uint8_t kBodyBit = 0x04;
constexpr std::uint8_t kBoolBit = 0x02;  // the boolean command's value
constexpr std::uint8_t kToEndBit = 0x01;  // with kBodyBit: the body runs to the end
// The nibble of an integer, text or bytes command without cookies or body: the value or
// length itself below 15, or 15 for a FrameVarint that follows.
constexpr std::uint8_t kEscape = 0x0F;

constexpr std::uint8_t nibble_flags(const ResponseFrameHeader& header) {
    std::uint8_t flags = header.cookies ? kCookiesBit : 0;
    if (header.payload_mode == PayloadMode::ToEnd) flags |= kBodyBit | kToEndBit;
    if (header.payload_mode == PayloadMode::Declared) flags |= kBodyBit;
    return flags;
}

// The integer, or the length of the text or bytes; 0 for a boolean.
struct CommandField {
    std::uint64_t number = 0;
    common::ByteSpan bytes;
};

CommandField command_field(const CommandView& command) {
    if (const auto* value = std::get_if<std::uint64_t>(&command)) return {*value, {}};
    if (const auto* text = std::get_if<std::string_view>(&command)) return {text->size(), common::as_bytes(*text)};
    if (const auto* bytes = std::get_if<common::ByteSpan>(&command)) return {bytes->size(), *bytes};
    return {};
}

bool fits_frame_varint(std::uint64_t value) { return frame_varint_size(value) != 0; }

Result<void, WireError> check_sizes(const ResponseFrameHeader& header, const CommandField& field) {
    if (header.version > 3) return Unexpected(WireError::invalid(kVersionRange));
    if (!fits_frame_varint(field.number)) return Unexpected(WireError::too_large());
    if (header.cookies && !fits_frame_varint(header.cookies->size())) return Unexpected(WireError::too_large());
    if (header.payload_mode == PayloadMode::Declared && !fits_frame_varint(header.declared_length))
        return Unexpected(WireError::too_large());
    return {};
}

constexpr CommandKind kind_of(std::uint8_t first) { return static_cast<CommandKind>(first >> kKindShift & 0x03); }

// Whether the nibble of an integer, text or bytes command holds the flags rather than the
// value or length itself.
constexpr bool is_flag_nibble(std::uint8_t nibble) {
    return nibble != kEscape && (nibble & (kCookiesBit | kBodyBit)) != 0;
}

constexpr bool is_flag_form(std::uint8_t first) {
    return kind_of(first) != CommandKind::Bool && is_flag_nibble(first & 0x0F);
}

// The bytes a flag-form frame whose header takes `header_length` bytes must add to its header
// so that it can no longer be exactly `short_length` long; 0 when it cannot already.
std::size_t growth_past_short_form(std::size_t short_length, PayloadMode mode, std::uint64_t declared_length,
                                   std::size_t header_length) {
    switch (mode) {
        case PayloadMode::None: return header_length == short_length ? 1 : 0;
        case PayloadMode::Declared:
            return declared_length <= short_length && header_length == short_length - declared_length ? 1 : 0;
        case PayloadMode::ToEnd: return header_length <= short_length ? short_length + 1 - header_length : 0;
    }
    return 0;
}

// The first byte: version, kind, and a nibble that holds the flags, the inline value or
// length, or the escape.
std::uint8_t first_byte(const ResponseFrameHeader& header, const CommandField& field) {
    const auto first = static_cast<std::uint8_t>(header.version << kVersionShift | header.command.index() << kKindShift);
    const std::uint8_t flags = nibble_flags(header);
    if (const bool* value = std::get_if<bool>(&header.command)) return first | flags | (*value ? kBoolBit : 0);
    if (flags != 0) return first | flags;
    return static_cast<std::uint8_t>(first | (field.number < kEscape ? field.number : kEscape));
}

// The widths of the FrameVarint fields after the first byte; 0 for a field not written.
struct FieldWidths {
    std::size_t command = 0;
    std::size_t cookies = 0;
    std::size_t declared = 0;

    std::size_t header_length(const ResponseFrameHeader& header, const CommandField& field) const {
        return 1 + command + field.bytes.size() + cookies + (header.cookies ? header.cookies->size() : 0) + declared;
    }
};

FieldWidths shortest_widths(const ResponseFrameHeader& header, const CommandField& field) {
    FieldWidths widths;
    const bool number_inline = nibble_flags(header) == 0 && field.number < kEscape;
    if (header.command_kind() != CommandKind::Bool && !number_inline)
        widths.command = frame_varint_size(field.number);
    if (header.cookies) widths.cookies = frame_varint_size(header.cookies->size());
    if (header.payload_mode == PayloadMode::Declared) widths.declared = frame_varint_size(header.declared_length);
    return widths;
}

// The shortest widths, but a flag form that could be read whole as a short form widens its
// command length field, then its cookie length field. The most a header can need is 10 more
// bytes (a body to the end after an empty text and an empty cookie section: 5 bytes against
// a short form of 14), and the two fields can give 12.
FieldWidths written_widths(const ResponseFrameHeader& header, const CommandField& field, std::uint8_t first) {
    FieldWidths widths = shortest_widths(header, field);
    const std::optional<std::size_t> short_length = short_form_length(first);
    if (!short_length || nibble_flags(header) == 0) return widths;
    std::size_t growth = growth_past_short_form(*short_length, header.payload_mode, header.declared_length,
                                                widths.header_length(header, field));
    for (std::size_t* width : {&widths.command, &widths.cookies}) {
        while (growth > 0 && *width != 0 && *width < 8) {
            const std::size_t wider = wider_frame_varint(*width);
            growth -= std::min(growth, wider - *width);
            *width = wider;
        }
    }
    return widths;
}

// The command of a first byte whose kind is integer, text or bytes.
Result<CommandView, WireError> read_command(CommandKind kind, std::uint8_t nibble, bool inline_form,
                                            common::ByteCursor& cursor) {
    const std::uint64_t number = inline_form ? nibble : QZ_TRY(cursor.varint(read_frame_varint));
    switch (kind) {
        case CommandKind::Int: return CommandView(std::in_place_index<1>, number);
        case CommandKind::Str: return CommandView(std::in_place_index<2>, QZ_TRY(cursor.text(number)));
        default: return CommandView(std::in_place_index<3>, QZ_TRY(cursor.take(number)));
    }
}

}  // namespace

Result<void, WireError> encode_response_header(const ResponseFrameHeader& header, common::Bytes& out) {
    const CommandField field = command_field(header.command);
    QZ_TRY(check_sizes(header, field));

    // Nothing fails from here on: every value fits the width chosen for it.
    const std::uint8_t first = first_byte(header, field);
    const FieldWidths widths = written_widths(header, field, first);
    out.push_back(first);
    if (widths.command != 0) write_frame_varint_width(out, field.number, widths.command);
    common::append(out, field.bytes);
    if (header.cookies) {
        write_frame_varint_width(out, header.cookies->size(), widths.cookies);
        common::append(out, *header.cookies);
    }
    if (widths.declared != 0) write_frame_varint_width(out, header.declared_length, widths.declared);
    return {};
}

std::optional<std::size_t> short_form_length(std::uint8_t first) {
    const std::uint8_t nibble = first & 0x0F;
    if (first > kMaxFirstByte || kind_of(first) == CommandKind::Bool || nibble == kEscape) return std::nullopt;
    return kind_of(first) == CommandKind::Int ? 1 : std::size_t{nibble} + 1;
}

bool flag_form_may_be_short(std::uint8_t first, const ResponseFrameHeader& header) {
    const std::optional<std::size_t> short_length = short_form_length(first);
    return short_length && is_flag_form(first) &&
           growth_past_short_form(*short_length, header.payload_mode, header.declared_length, header.header_length) != 0;
}

Result<ResponseFrameHeader, WireError> decode_response_header(common::ByteSpan bytes) {
    common::ByteCursor cursor(bytes);
    const std::uint8_t first = QZ_TRY(cursor.byte());
    if (first > kMaxFirstByte) return Unexpected(WireError::invalid(kUnsupportedVersion));
    const auto kind = static_cast<CommandKind>(first >> kKindShift);
    const std::uint8_t nibble = first & 0x0F;

    ResponseFrameHeader header;
    std::uint8_t flags = 0;  // escape and inline forms carry neither cookies nor body
    if (kind == CommandKind::Bool) {
        header.command = (nibble & kBoolBit) != 0;
        flags = nibble;
    } else {
        const bool flag_form = is_flag_nibble(nibble);
        const bool inline_form = nibble != kEscape && !flag_form;
        header.command = QZ_TRY(read_command(kind, nibble, inline_form, cursor));
        if (flag_form) flags = nibble;
    }
    if (flags & kCookiesBit) {
        const std::uint64_t length = QZ_TRY(cursor.varint(read_frame_varint));
        header.cookies = QZ_TRY(cursor.take(length));
    }
    if ((flags & kBodyBit) && (flags & kToEndBit)) {
        header.payload_mode = PayloadMode::ToEnd;
    } else if (flags & kBodyBit) {
        header.payload_mode = PayloadMode::Declared;
        header.declared_length = QZ_TRY(cursor.varint(read_frame_varint));
    }
    header.version = 0;
    header.header_length = cursor.position();
    return header;
}

tools::CommandValue command_value_from_header(const ResponseFrameHeader& header) {
    using tools::CommandValue;
    switch (header.command_kind()) {
        case CommandKind::Bool: return CommandValue::from_bool(std::get<0>(header.command));
        case CommandKind::Int: return CommandValue::from_int(std::get<1>(header.command));
        case CommandKind::Str: return CommandValue::from_str(std::string(std::get<2>(header.command)));
        case CommandKind::Bytes: {
            const common::ByteSpan bytes = std::get<3>(header.command);
            return CommandValue::from_bytes(common::Bytes(bytes.begin(), bytes.end()));
        }
    }
    return {};
}

CommandView command_view(const tools::CommandValue& command) {
    switch (command.kind()) {
        case CommandKind::Bool: return CommandView(std::in_place_index<0>, *command.if_bool());
        case CommandKind::Int: return CommandView(std::in_place_index<1>, *command.if_int());
        case CommandKind::Str: return CommandView(std::in_place_index<2>, std::string_view(*command.if_str()));
        case CommandKind::Bytes: return CommandView(std::in_place_index<3>, common::ByteSpan(*command.if_bytes()));
    }
    return {};
}

}  // namespace qzfastobjects::frame
