/*
 * Holds a request or response body as a variant and converts it to and from wire bytes. Parsing
 * dispatches on the two-byte big-endian type code to each container's decoder, lending from shared
 * bytes where they are given. A compressed container gets a shared WireCache when it is built, and
 * kept_wire fills it once with the joined parts_made_now. to_wire, wire_parts and prepare_wire
 * then reuse that one compression in every copy. Raw bodies are unpacked through DeferredBody and
 * committed only while the same bytes are still held.
 */
#include "qzfastobjects/body/temp_data_object.hpp"

#include <algorithm>

#include "qzfastobjects/body/deferred_body.hpp"
#include "qzfastobjects/common/quic_varint.hpp"
#include "qzfastobjects/compress/decompress_body.hpp"
#include "qzfastobjects/container/parse_header.hpp"

namespace qzfastobjects::body {

using common::Unexpected;

namespace {

// Merges several lambdas into one visitor for std::visit, each lambda's call operator taking part
// in overload resolution.
template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
// Lets Overloaded{a, b, c} deduce its bases from the lambdas given.
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

// 00 02, one QuicVarint of any width, a flag byte with bit 7 clear, then C0, 90 or 80 and
// nothing more. Wider spellings of an empty array or map are not recognised.
bool is_trivial_stp_bytes(ByteSpan bytes) {
    if (bytes.size() < 2 || bytes[0] != 0x00 || bytes[1] != 0x02) return false;
    // An empty result means too few bytes for the varint's width, which ends the check as not
    // trivial.
    const auto version = common::read_quic_varint(bytes.subspan(2));
    if (!version) return false;
    // Example: 00 02 05 00 C0 has a one-byte varint at index 2, so flag is 3, the size must be 5,
    // byte 3 has bit 7 clear and byte 4 is C0: trivial.
    const std::size_t flag = 2 + version->length;
    // Exactly two bytes must follow the version, the flag byte and a one-byte value, so any
    // trailing byte fails.
    if (bytes.size() != flag + 2 || (bytes[flag] & 0x80) != 0) return false;
    const std::uint8_t value = bytes[flag + 1];
    return value == 0xC0 || value == 0x90 || value == 0x80;
}

// An absent CompressionInfo counts as not compressed.
bool compressed(const std::optional<CompressionInfo>& compression) { return compression && compression->on != 0; }

// Whether the container's wire form is compressed, and so worth keeping once made.
struct IsCompressed {
    bool operator()(const TempDataObject::Empty&) const { return false; }
    bool operator()(const TempDataObject::Raw&) const { return false; }
    bool operator()(const Itp& itp) const { return itp.effective_compression().on != 0; }
    bool operator()(const FatManifest& fat) const { return compressed(fat.compression()); }
    // The template covers every other container, which must expose an optional compression member.
    template <class T>
    bool operator()(const T& container) const { return compressed(container.compression); }
};

}  // namespace

TempDataObject::TempDataObject(Held held) : held_(std::move(held)) {
    // Whether a cache exists is fixed when the body is built. Copies share the pointer, so one
    // kept wire form serves them all.
    if (std::visit(IsCompressed{}, held_)) wire_cache_ = std::make_shared<const WireCache>();
}

TempDataObject TempDataObject::raw(SharedBytes bytes) { return TempDataObject(Held(Raw{std::move(bytes)})); }

Result<TempDataObject, WireError> TempDataObject::dmp(std::string schema_name, PackedValue payload, std::uint64_t version,
                                                      std::optional<CompressionInfo> compression,
                                                      std::uint8_t schema_kind) {
    return TempDataObject(QZ_TRY(Dmp::make(std::move(schema_name), std::move(payload), version, compression, schema_kind)));
}

Result<TempDataObject, WireError> TempDataObject::fat_manifest(container::FatManifestFields fields) {
    return TempDataObject(QZ_TRY(FatManifest::make(std::move(fields))));
}

namespace {

// `source`, when given, holds `bytes` and lends them to the payloads stored as is.
Result<TempDataObject::Held, WireError> parse_container(ByteSpan bytes, const SharedBytes* source) {
    using Held = TempDataObject::Held;
    // The two type-code bytes are needed before any decoder is chosen.
    if (bytes.size() < 2) return Unexpected(WireError::truncated());
    switch (static_cast<ContainerKind>(common::get_be(bytes.data(), 2))) {
        // With a source, ITP, STP and DMP decode from the whole shared buffer so a payload stored
        // as is can stay a slice of it; VFSD and FAT always decode from the span.
        case ContainerKind::Itp: return Held(QZ_TRY(source ? Itp::decode_shared(*source) : Itp::decode(bytes)));
        case ContainerKind::Stp: return Held(QZ_TRY(source ? Stp::decode_shared(*source) : Stp::decode(bytes)));
        case ContainerKind::Vfsd: return Held(QZ_TRY(Vfsd::decode(bytes)));
        case ContainerKind::Fat: return Held(QZ_TRY(FatManifest::decode(bytes)));
        case ContainerKind::Dmp: return Held(QZ_TRY(source ? Dmp::decode_shared(*source) : Dmp::decode(bytes)));
    }
    // Reached for any type code that no case above matches.
    return Unexpected(WireError::invalid("Invalid TempDataObject data"));
}

}  // namespace

Result<TempDataObject, WireError> TempDataObject::from_bytes(ByteSpan bytes) {
    return TempDataObject(QZ_TRY(parse_container(bytes, nullptr)));
}

Result<TempDataObject, WireError> TempDataObject::from_shared(const SharedBytes& bytes) {
    return TempDataObject(QZ_TRY(parse_container(bytes, &bytes)));
}

Result<TempDataObject, WireError> TempDataObject::deserialize(SharedBytes bytes, bool unpack) {
    // Nothing is checked without unpack, so this road never fails.
    if (!unpack) return raw(std::move(bytes));
    return from_shared(bytes);
}

namespace {

SharedBytes joined(WireParts parts) {
    // With no tail the head already holds everything and is moved; otherwise head and tail are
    // copied into one new buffer.
    return parts.tail.empty() ? SharedBytes(std::move(parts.head)) : SharedBytes(parts.joined());
}

}  // namespace

Result<WireParts, WireError> TempDataObject::parts_made_now() const {
    return std::visit(Overloaded{
                          [](const Empty&) -> Result<WireParts, WireError> { return WireParts{}; },
                          [](const Raw& raw) -> Result<WireParts, WireError> { return WireParts{{}, raw.bytes}; },
                          [](const auto& container) { return wire_parts_of(container); },
                      },
                      held_);
}

const Result<SharedBytes, WireError>& TempDataObject::kept_wire() const {
    // call_once lets the first caller build the result while concurrent callers wait for it, and
    // all get the same reference. An error is kept too, so a failed build is not retried. Callers
    // must check that wire_cache_ is set.
    return wire_cache_->get([&]() -> Result<SharedBytes, WireError> { return joined(QZ_TRY(parts_made_now())); });
}

Result<void, WireError> TempDataObject::prepare_wire() const {
    // A body without a cache has nothing to prepare.
    if (!wire_cache_) return {};
    if (const auto& kept = kept_wire(); !kept) return Unexpected(kept.error());
    return {};
}

Result<WireBytes, WireError> TempDataObject::to_wire() const {
    // For a compressed container the tail is the whole kept wire form, lent from the shared cache.
    if (wire_cache_) return WireBytes::lent(QZ_TRY(wire_parts()).tail);
    return std::visit(Overloaded{
                          [](const Empty&) -> Result<WireBytes, WireError> { return WireBytes::none(); },
                          [](const Raw& raw) -> Result<WireBytes, WireError> { return WireBytes::lent(raw.bytes); },
                          [](const auto& container) -> Result<WireBytes, WireError> {
                              // Without a cache each call encodes the container anew.
                              return WireBytes::encoded(QZ_TRY(container.encode()));
                          },
                      },
                      held_);
}

Result<WireParts, WireError> TempDataObject::wire_parts() const {
    if (!wire_cache_) return parts_made_now();
    const auto& kept = kept_wire();
    if (!kept) return Unexpected(kept.error());
    // The kept bytes go out whole as the tail, with an empty head.
    return WireParts{{}, kept->span()};
}

std::size_t TempDataObject::payload_work() const {
    return std::visit(Overloaded{
                          [](const Empty&) -> std::size_t { return 0; },
                          [](const Raw& raw) { return raw.bytes.size(); },
                          [](const auto& container) { return payload_work_of(container); },
                      },
                      held_);
}

std::size_t unpack_work_of(ByteSpan bytes) {
    const auto header = container::parse_header(bytes);
    // An unparsable header, an uncompressed one, or a header_len past the end all fall back to the
    // byte count.
    if (!header || header->compression().on == 0 || header->header_len > bytes.size()) return bytes.size();
    const std::uint64_t decoded = compress::expected_output(bytes.subspan(header->header_len));
    // The max keeps the estimate at least the stored size. Example: 100 stored bytes declaring
    // 10000 output give 10000, and declaring 40 give 100.
    return static_cast<std::size_t>(std::max<std::uint64_t>(decoded, bytes.size()));
}

std::size_t TempDataObject::unpack_work() const {
    const auto* raw = get_if<Raw>();
    // Only Raw bodies have parsing left to do.
    return raw ? unpack_work_of(raw->bytes) : 0;
}

Result<std::optional<Bytes>, WireError> TempDataObject::to_bytes() const {
    WireBytes wire = QZ_TRY(to_wire());
    // Empty yields none rather than an empty vector.
    if (!wire.has_body()) return std::optional<Bytes>();
    return std::optional<Bytes>(std::move(wire).take());
}

bool TempDataObject::is_trivial() const {
    if (const auto* stp = get_if<Stp>())
        return (!stp->compression || stp->compression->on == 0) && stp->payload.is_empty_value();
    // Raw bytes are judged by their exact spelling, without being parsed.
    if (const auto* raw = get_if<Raw>()) return is_trivial_stp_bytes(raw->bytes);
    return false;
}

Result<std::optional<std::uint16_t>, WireError> TempDataObject::container_type_code() const {
    using Code = std::optional<std::uint16_t>;
    if (const auto held_kind = kind()) return Code(static_cast<std::uint16_t>(*held_kind));
    if (const auto* raw = get_if<Raw>()) {
        if (raw->bytes.size() < 2) return Unexpected(WireError::truncated());
        // The code is read as is and may lie outside the known kinds.
        return Code(static_cast<std::uint16_t>(common::get_be(raw->bytes.data(), 2)));
    }
    return Code();
}

std::optional<ContainerKind> TempDataObject::kind() const {
    using Kind = std::optional<ContainerKind>;
    return std::visit(Overloaded{
                          [](const Empty&) { return Kind(); },
                          [](const Raw&) { return Kind(); },
                          []<class T>(const T&) { return Kind(kKindOf<T>); },
                      },
                      held_);
}

Result<bool, WireError> TempDataObject::unpack_in_place() {
    if (is_empty()) return false;
    if (is_raw()) {
        // A copy is unpacked so that *this is untouched until commit. The copy shares the bytes,
        // and any error returns before commit_unpacked, leaving the body Raw.
        const TempDataObject before = *this;
        // The inner QZ_TRY checks the unpacking, the outer the settling of its value.
        commit_unpacked(before, QZ_TRY(QZ_TRY(DeferredBody::unpack(before)).settle_checked()));
    }
    return true;
}

void TempDataObject::commit_unpacked(const TempDataObject& before, TempDataObject unpacked) {
    const auto* now = get_if<Raw>();
    const auto* then = before.get_if<Raw>();
    // If either body is no longer Raw, nothing is kept.
    if (now == nullptr || then == nullptr) return;
    // The bytes are matched by identity (data pointer and size), not content, so equal bytes in
    // another buffer count as a replacement.
    if (now->bytes.data() != then->bytes.data() || now->bytes.size() != then->bytes.size()) return;
    *this = std::move(unpacked);
}

}  // namespace qzfastobjects::body
