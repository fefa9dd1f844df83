/*
 * Reads the five container headers from the front of a byte span with a ByteCursor, one reader per
 * type. Each reader checks the two-byte type code, then takes the fields in wire order. Every read
 * goes through QZ_TRY, so the first shortage or bad value ends the read with that error. A reader
 * returns its record with the cursor position as header_len, the offset where the payload starts.
 * parse_header looks at the type code and widens the matching reader's result into a
 * ContainerHeader.
 */
#include "qzfastobjects/container/parse_header.hpp"

#include <string_view>

#include "qzfastobjects/common/byte_cursor.hpp"
#include "qzfastobjects/container/flag_byte.hpp"

namespace qzfastobjects::container {

using common::Unexpected;

namespace {

using common::ByteCursor;

// The two type-code bytes, checked against the reader's own code.
Result<void, WireError> type_code(ByteCursor& in, ContainerKind kind, std::string_view wrong_type) {
    // If the bytes are too short for the code, the cursor's error returns here, before any
    // comparison with the kind.
    const std::uint64_t code = QZ_TRY(in.big_endian(2));
    if (code != static_cast<std::uint16_t>(kind)) return Unexpected(WireError::invalid(wrong_type));
    return {};
}

Result<CompressionInfo, WireError> flags(ByteCursor& in) { return unpack_flag_byte(QZ_TRY(in.byte())); }

template <class Record>
ParsedHeader<Record> parsed(Record header, const ByteCursor& cursor) {
    // position() counts every byte consumed from the start, type code included, so it is the
    // payload offset. For example, an STP header of 00 02, a one-byte varint and a flag byte gives
    // 4.
    return {std::move(header), cursor.position()};
}

template <class Record>
Result<ContainerHeader, WireError> widen(Result<ParsedHeader<Record>, WireError> parsed) {
    // An error passes through unchanged. A header moves into the variant alternative of its own
    // type, and that alternative's index is what kind() reports.
    if (!parsed) return Unexpected(std::move(parsed).error());
    return ContainerHeader{std::move(parsed->header), parsed->header_len};
}

}  // namespace

Result<ParsedHeader<ItpHeader>, WireError> parse_itp_header(ByteSpan bytes) {
    ByteCursor in(bytes);
    QZ_TRY(type_code(in, ContainerKind::Itp, "not an ITP container"));
    ItpHeader h;
    const auto code = static_cast<std::uint16_t>(QZ_TRY(in.big_endian(2)));
    // Code 0 is refused at once, before a later field can report a shortage, so Invalid wins over
    // Truncated.
    if (code == 0) return Unexpected(WireError::invalid("ITP interpretator type 0 is invalid"));
    // Code 1 means a length-prefixed name follows; any other code is a standard one and brings no
    // extra bytes.
    if (code == kCustomInterpretatorCode) h.interpretator = ItpInterpretator::custom(QZ_TRY(in.quic_len_text()));
    else h.interpretator = ItpInterpretator::standard(code);
    h.interpretator_version = QZ_TRY(in.quic_varint());
    h.compression = QZ_TRY(flags(in));
    return parsed(h, in);
}

Result<ParsedHeader<StpHeader>, WireError> parse_stp_header(ByteSpan bytes) {
    ByteCursor in(bytes);
    QZ_TRY(type_code(in, ContainerKind::Stp, "not an STP container"));
    StpHeader h;
    h.version = QZ_TRY(in.quic_varint());
    h.compression = QZ_TRY(flags(in));
    return parsed(h, in);
}

Result<ParsedHeader<VfsdHeader>, WireError> parse_vfsd_header(ByteSpan bytes) {
    ByteCursor in(bytes);
    QZ_TRY(type_code(in, ContainerKind::Vfsd, "not a VFSD container"));
    VfsdHeader h;
    h.version = QZ_TRY(in.quic_varint());
    h.compression = QZ_TRY(flags(in));
    h.path = QZ_TRY(in.quic_len_text());
    h.count = QZ_TRY(in.quic_varint());
    h.created_ns = QZ_TRY(in.quic_varint());
    h.updated_ns = QZ_TRY(in.quic_varint());
    h.epoch = QZ_TRY(in.quic_varint());
    return parsed(h, in);
}

Result<ParsedHeader<FatHeader>, WireError> parse_fat_header(ByteSpan bytes) {
    ByteCursor in(bytes);
    QZ_TRY(type_code(in, ContainerKind::Fat, "not a FAT manifest container"));
    FatHeader h;
    h.version = QZ_TRY(in.quic_varint());
    h.compression = QZ_TRY(flags(in));
    h.size = QZ_TRY(in.quic_varint());
    h.part_size = QZ_TRY(in.quic_varint());
    // Checked right after part_size is read, so a value below 1024 is Invalid even when
    // parts_count and the later fields are missing.
    if (h.part_size < kMinFatPartSize) return Unexpected(WireError::invalid("FAT part_size must be >= 1024 bytes"));
    h.parts_count = QZ_TRY(in.quic_varint());
    // Any checksum length is accepted here, and the view points into `bytes`.
    h.checksum = QZ_TRY(in.quic_len_bytes());
    h.created_ns = QZ_TRY(in.quic_varint());
    return parsed(h, in);
}

Result<ParsedHeader<DmpHeader>, WireError> parse_dmp_header(ByteSpan bytes) {
    ByteCursor in(bytes);
    QZ_TRY(type_code(in, ContainerKind::Dmp, "not a DMP container"));
    DmpHeader h;
    h.schema_kind = QZ_TRY(in.byte());
    h.schema_name = QZ_TRY(in.quic_len_text());
    h.version = QZ_TRY(in.quic_varint());
    h.compression = QZ_TRY(flags(in));
    return parsed(h, in);
}

Result<ContainerHeader, WireError> parse_header(ByteSpan bytes) {
    // Fewer than two bytes cannot hold a type code; Truncated lets the caller wait for more. The
    // chosen reader then reads these two bytes again as its own check.
    if (bytes.size() < 2) return Unexpected(WireError::truncated());
    // The code is big-endian: bytes 00 04 give 4 and select the FAT reader.
    switch (common::get_be(bytes.data(), 2)) {
        case static_cast<std::uint16_t>(ContainerKind::Itp): return widen(parse_itp_header(bytes));
        case static_cast<std::uint16_t>(ContainerKind::Stp): return widen(parse_stp_header(bytes));
        case static_cast<std::uint16_t>(ContainerKind::Vfsd): return widen(parse_vfsd_header(bytes));
        case static_cast<std::uint16_t>(ContainerKind::Fat): return widen(parse_fat_header(bytes));
        case static_cast<std::uint16_t>(ContainerKind::Dmp): return widen(parse_dmp_header(bytes));
        // Code 0 and codes 6 and above match no kind.
        default: return Unexpected(WireError::invalid("unsupported container type"));
    }
}

}  // namespace qzfastobjects::container
