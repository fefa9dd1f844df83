#include "qzfastobjects/container/parse_header.hpp"

#include <string_view>

#include "qzfastobjects/common/utf8.hpp"
#include "qzfastobjects/container/flag_byte.hpp"
#include "qzfastobjects/container/header_fields.hpp"

namespace qzfastobjects::container {

using common::Unexpected;

namespace {

// A forward pass over the header bytes; each field reader takes a whole field or reports
// Truncated and leaves the position where it was.
class HeaderCursor {
public:
    explicit HeaderCursor(ByteSpan bytes) : bytes_(bytes) {}

    std::size_t position() const { return pos_; }

    // The two type-code bytes, checked against the reader's own code.
    Result<void, WireError> type_code(ContainerKind kind, std::string_view wrong_type) {
        if (bytes_.size() < 2) return Unexpected(WireError::truncated());
        if (common::get_be(bytes_.data(), 2) != static_cast<std::uint16_t>(kind))
            return Unexpected(WireError::invalid(wrong_type));
        pos_ = 2;
        return {};
    }

    Result<std::uint8_t, WireError> byte() {
        if (pos_ == bytes_.size()) return Unexpected(WireError::truncated());
        return bytes_[pos_++];
    }

    Result<std::uint16_t, WireError> u16() {
        if (bytes_.size() - pos_ < 2) return Unexpected(WireError::truncated());
        const auto value = static_cast<std::uint16_t>(common::get_be(bytes_.data() + pos_, 2));
        pos_ += 2;
        return value;
    }

    Result<std::uint64_t, WireError> varint() {
        const common::QuicVarint varint = QZ_TRY(read_quic_varint(rest()));
        pos_ += varint.length;
        return varint.value;
    }

    Result<ByteSpan, WireError> len_bytes() {
        const LenBytes field = QZ_TRY(read_len_bytes(rest()));
        pos_ += field.taken;
        return field.bytes;
    }

    // Checked only once it is whole: a text cut short is a shortage, not a fault.
    Result<std::string_view, WireError> text() {
        const ByteSpan field = QZ_TRY(len_bytes());
        if (!common::is_valid_utf8(field)) return Unexpected(WireError::invalid("invalid utf-8"));
        return common::as_text(field);
    }

    Result<CompressionInfo, WireError> flags() { return unpack_flag_byte(QZ_TRY(byte())); }

private:
    ByteSpan rest() const { return bytes_.subspan(pos_); }

    ByteSpan bytes_;
    std::size_t pos_ = 0;
};

template <class Record>
ParsedHeader<Record> parsed(Record header, const HeaderCursor& cursor) {
    return {std::move(header), cursor.position()};
}

template <class Record>
Result<ContainerHeader, WireError> widen(Result<ParsedHeader<Record>, WireError> parsed) {
    if (!parsed) return Unexpected(std::move(parsed).error());
    return ContainerHeader{std::move(parsed->header), parsed->header_len};
}

}  // namespace

Result<ParsedHeader<ItpHeader>, WireError> parse_itp_header(ByteSpan bytes) {
    HeaderCursor in(bytes);
    QZ_TRY(in.type_code(ContainerKind::Itp, "not an ITP container"));
    ItpHeader h;
    const std::uint16_t code = QZ_TRY(in.u16());
    if (code == 0) return Unexpected(WireError::invalid("ITP interpretator type 0 is invalid"));
    if (code == kCustomInterpretatorCode) h.interpretator = ItpInterpretator::custom(QZ_TRY(in.text()));
    else h.interpretator = ItpInterpretator::standard(code);
    h.interpretator_version = QZ_TRY(in.varint());
    h.compression = QZ_TRY(in.flags());
    return parsed(h, in);
}

Result<ParsedHeader<StpHeader>, WireError> parse_stp_header(ByteSpan bytes) {
    HeaderCursor in(bytes);
    QZ_TRY(in.type_code(ContainerKind::Stp, "not an STP container"));
    StpHeader h;
    h.version = QZ_TRY(in.varint());
    h.compression = QZ_TRY(in.flags());
    return parsed(h, in);
}

Result<ParsedHeader<VfsdHeader>, WireError> parse_vfsd_header(ByteSpan bytes) {
    HeaderCursor in(bytes);
    QZ_TRY(in.type_code(ContainerKind::Vfsd, "not a VFSD container"));
    VfsdHeader h;
    h.version = QZ_TRY(in.varint());
    h.compression = QZ_TRY(in.flags());
    h.path = QZ_TRY(in.text());
    h.count = QZ_TRY(in.varint());
    h.created_ns = QZ_TRY(in.varint());
    h.updated_ns = QZ_TRY(in.varint());
    h.epoch = QZ_TRY(in.varint());
    return parsed(h, in);
}

Result<ParsedHeader<FatHeader>, WireError> parse_fat_header(ByteSpan bytes) {
    HeaderCursor in(bytes);
    QZ_TRY(in.type_code(ContainerKind::Fat, "not a FAT manifest container"));
    FatHeader h;
    h.version = QZ_TRY(in.varint());
    h.compression = QZ_TRY(in.flags());
    h.size = QZ_TRY(in.varint());
    h.part_size = QZ_TRY(in.varint());
    if (h.part_size < kMinFatPartSize) return Unexpected(WireError::invalid("FAT part_size must be >= 1024 bytes"));
    h.parts_count = QZ_TRY(in.varint());
    h.checksum = QZ_TRY(in.len_bytes());
    h.created_ns = QZ_TRY(in.varint());
    return parsed(h, in);
}

Result<ParsedHeader<DmpHeader>, WireError> parse_dmp_header(ByteSpan bytes) {
    HeaderCursor in(bytes);
    QZ_TRY(in.type_code(ContainerKind::Dmp, "not a DMP container"));
    DmpHeader h;
    h.schema_kind = QZ_TRY(in.byte());
    h.schema_name = QZ_TRY(in.text());
    h.version = QZ_TRY(in.varint());
    h.compression = QZ_TRY(in.flags());
    return parsed(h, in);
}

Result<ContainerHeader, WireError> parse_header(ByteSpan bytes) {
    if (bytes.size() < 2) return Unexpected(WireError::truncated());
    switch (common::get_be(bytes.data(), 2)) {
        case static_cast<std::uint16_t>(ContainerKind::Itp): return widen(parse_itp_header(bytes));
        case static_cast<std::uint16_t>(ContainerKind::Stp): return widen(parse_stp_header(bytes));
        case static_cast<std::uint16_t>(ContainerKind::Vfsd): return widen(parse_vfsd_header(bytes));
        case static_cast<std::uint16_t>(ContainerKind::Fat): return widen(parse_fat_header(bytes));
        case static_cast<std::uint16_t>(ContainerKind::Dmp): return widen(parse_dmp_header(bytes));
        default: return Unexpected(WireError::invalid("unsupported container type"));
    }
}

}  // namespace qzfastobjects::container
