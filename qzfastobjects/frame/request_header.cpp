#include "qzfastobjects/frame/request_header.hpp"

#include <algorithm>
#include <array>
#include <span>
#include <string>

#include "qzfastobjects/common/byte_cursor.hpp"
#include "qzfastobjects/frame/frame_messages.hpp"
#include "qzfastobjects/frame/frame_varint.hpp"

namespace qzfastobjects::frame {
namespace {

// The flags byte: bits 7-6 version, then per name a "base name" bit and a "coded" bit.
constexpr unsigned kVersionShift = 6;
constexpr std::uint8_t kTransportFlags = 0x30;
constexpr std::uint8_t kRouteFlags = 0x03;
constexpr std::uint8_t kMaxFlags = 0x3F;
constexpr std::size_t kMaxExplicitName = 255;

// The descriptor byte: bit 7 a body follows, with bit 0 it runs to the end (0x81), without
// it its length is declared (0x80).
constexpr std::uint8_t kBodyBit = 0x80;
constexpr std::uint8_t kToEndBit = 0x01;
constexpr std::uint8_t kCookiesBit = 0x40;
constexpr unsigned kUrlWidthShift = 4;
constexpr unsigned kCookieWidthShift = 2;

// One of the three names: how it can travel and what a fault in it is called.
struct NameSlot {
    std::string_view base;
    std::span<const NameCode> table;
    std::uint8_t base_bit;
    std::uint8_t coded_bit;
    std::string_view fault;
};

enum : std::size_t { kTransport, kMethod, kRoute };
constexpr std::array<NameSlot, 3> kSlots{{
    {kBaseTransport, kCommonTransports, 0x20, 0x10, kBadTransport},
    {kBaseMethod, kCommonMethods, 0x08, 0x04, kBadMethod},
    {kBaseRoute, kCommonRoutes, 0x02, 0x01, kBadRoute},
}};

constexpr bool sent_as_text(const NameSlot& slot, std::uint8_t flags) {
    return (flags & (slot.base_bit | slot.coded_bit)) == 0;
}

// The transport code is in the code byte only when the transport is coded and not the base
// name; the method code is there whenever the method's coded bit is set.
constexpr bool has_code_byte(std::uint8_t flags) {
    return (flags & kTransportFlags) == kSlots[kTransport].coded_bit || (flags & kSlots[kMethod].coded_bit);
}

constexpr bool has_route_byte(std::uint8_t flags) { return (flags & kRouteFlags) == kSlots[kRoute].coded_bit; }

// How one name is written: its flag bit and wire code, or (flag 0) as explicit text.
struct NameForm {
    std::uint8_t flag = 0;
    std::uint8_t code = 0;
};

NameForm match_name(const NameSlot& slot, std::string_view name) {
    if (name == slot.base) return {slot.base_bit, 0};
    if (const auto code = wire_code_of(slot.table, name)) return {slot.coded_bit, *code};
    return {};
}

// `text` with 'A'..'Z' lowered; `storage` is filled only when a letter needs it.
std::string_view lower_ascii(std::string_view text, std::string& storage) {
    const auto is_upper = [](char c) { return c >= 'A' && c <= 'Z'; };
    if (std::none_of(text.begin(), text.end(), is_upper)) return text;
    storage.assign(text);
    for (char& c : storage)
        if (is_upper(c)) c = static_cast<char>(c - 'A' + 'a');
    return storage;
}

// Width code of a URL or cookie length field: 1, 2, 4 or 8 bytes, the smallest that holds it.
constexpr unsigned length_width_code(std::uint64_t length) {
    if (length <= 0xFF) return 0;
    if (length <= 0xFFFF) return 1;
    if (length <= 0xFFFFFFFF) return 2;
    return 3;
}

void put_sized(common::Bytes& out, common::ByteSpan bytes) {
    common::put_be(out, bytes.size(), 1u << length_width_code(bytes.size()));
    common::append(out, bytes);
}

std::uint8_t descriptor_of(const RequestFrameHeader& header) {
    std::uint8_t descriptor = 0;
    if (header.payload_mode == PayloadMode::ToEnd) descriptor |= kBodyBit | kToEndBit;
    if (header.payload_mode == PayloadMode::Declared) descriptor |= kBodyBit;
    descriptor |= static_cast<std::uint8_t>(length_width_code(header.url.size()) << kUrlWidthShift);
    if (header.cookies) {
        descriptor |= kCookiesBit;
        descriptor |= static_cast<std::uint8_t>(length_width_code(header.cookies->size()) << kCookieWidthShift);
    }
    return descriptor;
}

Result<std::string_view, WireError> read_name(const NameSlot& slot, std::uint8_t flags, unsigned code,
                                              std::uint8_t length, common::ByteCursor& cursor) {
    if (flags & slot.base_bit) return slot.base;
    if (flags & slot.coded_bit) {
        const auto name = name_of_wire_code(slot.table, code);
        if (!name) return Unexpected(WireError::invalid(slot.fault));
        return *name;
    }
    return cursor.text(length);
}

// A URL or cookie section: a big-endian length of the given width code, then the bytes.
Result<common::ByteSpan, WireError> read_sized(common::ByteCursor& cursor, unsigned width_code) {
    const std::uint64_t length = QZ_TRY(cursor.big_endian(1u << width_code));
    return cursor.take(length);
}

}  // namespace

Result<void, WireError> encode_request_header(const RequestFrameHeader& header, common::Bytes& out) {
    if (header.version > 3) return Unexpected(WireError::invalid(kVersionRange));
    std::string lowered;
    const std::array<std::string_view, 3> names{header.transport, lower_ascii(header.method, lowered),
                                                header.route};
    std::array<NameForm, 3> forms;
    std::uint8_t flags = static_cast<std::uint8_t>(header.version << kVersionShift);
    for (std::size_t i = 0; i < names.size(); ++i) {
        forms[i] = match_name(kSlots[i], names[i]);
        if (forms[i].flag == 0 && names[i].size() > kMaxExplicitName)
            return Unexpected(WireError::invalid(kSlots[i].fault));
        flags |= forms[i].flag;
    }
    if (header.payload_mode == PayloadMode::Declared && frame_varint_size(header.declared_length) == 0)
        return Unexpected(WireError::too_large());

    // Nothing fails from here on.
    out.push_back(flags);
    if (has_code_byte(flags)) out.push_back(static_cast<std::uint8_t>(forms[kTransport].code << 4 | forms[kMethod].code));
    if (has_route_byte(flags)) out.push_back(forms[kRoute].code);
    for (std::size_t i = 0; i < names.size(); ++i)
        if (forms[i].flag == 0) out.push_back(static_cast<std::uint8_t>(names[i].size()));
    for (std::size_t i = 0; i < names.size(); ++i)
        if (forms[i].flag == 0) common::append(out, common::as_bytes(names[i]));
    out.push_back(descriptor_of(header));
    put_sized(out, header.url);
    if (header.cookies) put_sized(out, *header.cookies);
    if (header.payload_mode == PayloadMode::Declared) QZ_TRY(write_frame_varint(out, header.declared_length));
    return {};
}

Result<RequestFrameHeader, WireError> decode_request_header(common::ByteSpan bytes) {
    common::ByteCursor cursor(bytes);
    const std::uint8_t flags = QZ_TRY(cursor.byte());
    if (flags > kMaxFlags) return Unexpected(WireError::invalid(kUnsupportedVersion));
    const std::uint8_t code_byte = has_code_byte(flags) ? QZ_TRY(cursor.byte()) : 0;
    const std::uint8_t route_byte = has_route_byte(flags) ? QZ_TRY(cursor.byte()) : 0;
    std::array<std::uint8_t, 3> lengths{};
    for (std::size_t i = 0; i < kSlots.size(); ++i)
        if (sent_as_text(kSlots[i], flags)) lengths[i] = QZ_TRY(cursor.byte());

    RequestFrameHeader header;
    header.transport = QZ_TRY(read_name(kSlots[kTransport], flags, code_byte >> 4, lengths[kTransport], cursor));
    header.method = QZ_TRY(read_name(kSlots[kMethod], flags, code_byte & 0x0F, lengths[kMethod], cursor));
    header.route = QZ_TRY(read_name(kSlots[kRoute], flags, route_byte, lengths[kRoute], cursor));

    const std::uint8_t descriptor = QZ_TRY(cursor.byte());
    header.url = QZ_TRY(read_sized(cursor, (descriptor >> kUrlWidthShift) & 3));
    if (descriptor & kCookiesBit) header.cookies = QZ_TRY(read_sized(cursor, (descriptor >> kCookieWidthShift) & 3));
    // Bit 0 alone means nothing: only 0x80 with it clear declares a length.
    if ((descriptor & (kBodyBit | kToEndBit)) == kBodyBit) {
        header.payload_mode = PayloadMode::Declared;
        header.declared_length = QZ_TRY(cursor.varint(read_frame_varint));
    } else {
        header.payload_mode = (descriptor & kBodyBit) ? PayloadMode::ToEnd : PayloadMode::None;
    }
    header.version = 0;
    header.header_length = cursor.position();
    return header;
}

}  // namespace qzfastobjects::frame
