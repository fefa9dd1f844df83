/*
 * Appends the five container headers to a caller's buffer. Each starts with its kind's two-byte
 * big-endian type code, then its fields in wire order. Small helpers write the field forms: a
 * QuicVarint, a length-prefixed byte run or text, and the packed flag byte. The first failing
 * field stops the write, with part of the header already in `out`.
 */
#include "qzfastobjects/container/write_header.hpp"

#include "qzfastobjects/common/quic_varint.hpp"
#include "qzfastobjects/container/flag_byte.hpp"

namespace qzfastobjects::container {

using common::Unexpected;

namespace {

void type_code(Bytes& out, ContainerKind kind) { common::put_be(out, static_cast<std::uint16_t>(kind), 2); }

Result<void, WireError> varint(Bytes& out, std::uint64_t value) { return common::write_quic_varint(out, value); }

Result<void, WireError> len_bytes(Bytes& out, ByteSpan bytes) {
    // The length goes first so a reader knows where the bytes end. For example, a 3-byte path is
    // written as 03 followed by its three bytes.
    QZ_TRY(varint(out, bytes.size()));
    common::append(out, bytes);
    return {};
}

Result<void, WireError> text(Bytes& out, std::string_view value) { return len_bytes(out, common::as_bytes(value)); }

Result<void, WireError> flags(Bytes& out, const CompressionInfo& info) {
    // A rejected CompressionInfo returns before the push, so no flag byte is added.
    out.push_back(QZ_TRY(pack_flag_byte(info)));
    return {};
}

}  // namespace

Result<void, WireError> write_itp_header(const ItpHeader& h, Bytes& out) {
    type_code(out, ContainerKind::Itp);
    // A custom name is written whatever standard_code holds. Otherwise codes 0 and 1 are refused,
    // because 0 means no interpretator and 1 announces a name. That refusal comes after the type
    // code is already appended.
    if (h.interpretator.custom_name) {
        common::put_be(out, kCustomInterpretatorCode, 2);
        QZ_TRY(text(out, *h.interpretator.custom_name));
    } else if (h.interpretator.standard_code <= kCustomInterpretatorCode) {
        return Unexpected(WireError::invalid("ITP standard code must be >= 2"));
    } else {
        common::put_be(out, h.interpretator.standard_code, 2);
    }
    QZ_TRY(varint(out, h.interpretator_version));
    return flags(out, h.compression);
}

Result<void, WireError> write_stp_header(const StpHeader& h, Bytes& out) {
    type_code(out, ContainerKind::Stp);
    QZ_TRY(varint(out, h.version));
    return flags(out, h.compression);
}

Result<void, WireError> write_vfsd_header(const VfsdHeader& h, Bytes& out) {
    type_code(out, ContainerKind::Vfsd);
    QZ_TRY(varint(out, h.version));
    QZ_TRY(flags(out, h.compression));
    QZ_TRY(text(out, h.path));
    QZ_TRY(varint(out, h.count));
    QZ_TRY(varint(out, h.created_ns));
    QZ_TRY(varint(out, h.updated_ns));
    return varint(out, h.epoch);
}

Result<void, WireError> write_fat_header(const FatHeader& h, Bytes& out) {
    type_code(out, ContainerKind::Fat);
    QZ_TRY(varint(out, h.version));
    QZ_TRY(flags(out, h.compression));
    QZ_TRY(varint(out, h.size));
    QZ_TRY(varint(out, h.part_size));
    QZ_TRY(varint(out, h.parts_count));
    // An empty checksum still writes its length, a single 00 byte.
    QZ_TRY(len_bytes(out, h.checksum));
    return varint(out, h.created_ns);
}

Result<void, WireError> write_dmp_header(const DmpHeader& h, Bytes& out) {
    type_code(out, ContainerKind::Dmp);
    out.push_back(h.schema_kind);
    QZ_TRY(text(out, h.schema_name));
    QZ_TRY(varint(out, h.version));
    return flags(out, h.compression);
}

}  // namespace qzfastobjects::container
