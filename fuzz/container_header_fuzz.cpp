// container::parse_header over arbitrary bytes. A header that reads must read the same from
// its own bytes alone and from its type's reader, must be Truncated when cut anywhere
// before its end, and must read back field for field after the writer has written it
// again. Input that is Truncated must stay Truncated when cut shorter: a check that
// refuses a prefix would have refused the whole input.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <variant>

#include "qzfastobjects/container/parse_header.hpp"
#include "qzfastobjects/container/write_header.hpp"

using namespace qzfastobjects;
using namespace qzfastobjects::container;

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

// The four-iterator std::equal also compares lengths, so spans of different size are never the
// same.
bool same(ByteSpan a, ByteSpan b) { return std::equal(a.begin(), a.end(), b.begin(), b.end()); }

bool same_record(const ItpHeader& a, const ItpHeader& b) {
    return a.interpretator == b.interpretator && a.interpretator_version == b.interpretator_version &&
           a.compression == b.compression;
}
bool same_record(const StpHeader& a, const StpHeader& b) {
    return a.version == b.version && a.compression == b.compression;
}
bool same_record(const VfsdHeader& a, const VfsdHeader& b) {
    return a.version == b.version && a.compression == b.compression && a.path == b.path && a.count == b.count &&
           a.created_ns == b.created_ns && a.updated_ns == b.updated_ns && a.epoch == b.epoch;
}
bool same_record(const FatHeader& a, const FatHeader& b) {
    return a.version == b.version && a.compression == b.compression && a.size == b.size &&
           a.part_size == b.part_size && a.parts_count == b.parts_count && same(a.checksum, b.checksum) &&
           a.created_ns == b.created_ns;
}
bool same_record(const DmpHeader& a, const DmpHeader& b) {
    return a.schema_kind == b.schema_kind && a.schema_name == b.schema_name && a.version == b.version &&
           a.compression == b.compression;
}

// The alternative indices are checked first, so the std::get below always names the alternative b
// holds.
bool same_header(const ContainerHeader& a, const ContainerHeader& b) {
    if (a.record.index() != b.record.index()) return false;
    return std::visit([&](const auto& x) { return same_record(x, std::get<std::decay_t<decltype(x)>>(b.record)); },
                      a.record);
}

// Sends each header record to its own writer. Dmp is the final branch, so it takes whatever
// alternative is left.
Result<void, WireError> write_any(const ContainerHeader& header, Bytes& out) {
    return std::visit(
        [&](const auto& record) -> Result<void, WireError> {
            using Record = std::decay_t<decltype(record)>;
            if constexpr (std::is_same_v<Record, ItpHeader>) return write_itp_header(record, out);
            else if constexpr (std::is_same_v<Record, StpHeader>) return write_stp_header(record, out);
            else if constexpr (std::is_same_v<Record, VfsdHeader>) return write_vfsd_header(record, out);
            else if constexpr (std::is_same_v<Record, FatHeader>) return write_fat_header(record, out);
            else return write_dmp_header(record, out);
        },
        header.record);
}

// Runs the kind's own parser over the whole input and returns its header_len. The caller checks
// that this equals what parse_header found.
std::size_t own_reader_len(ByteSpan bytes, ContainerKind kind) {
    switch (kind) {
        case ContainerKind::Itp: return parse_itp_header(bytes).value().header_len;
        case ContainerKind::Stp: return parse_stp_header(bytes).value().header_len;
        case ContainerKind::Vfsd: return parse_vfsd_header(bytes).value().header_len;
        case ContainerKind::Fat: return parse_fat_header(bytes).value().header_len;
        case ContainerKind::Dmp: return parse_dmp_header(bytes).value().header_len;
    }
    // Reached only for a kind value outside the enumerators listed.
    std::abort();
}

bool truncated(const Result<ContainerHeader, WireError>& result) {
    return !result && result.error().kind() == WireError::Kind::Truncated;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ByteSpan input(data, size);
    const auto header = parse_header(input);
    if (!header) {
        const WireError& error = header.error();
        // No input of any size may report TooLarge.
        check(error.kind() != WireError::Kind::TooLarge);
        // Truncated input must stay Truncated when halved. For example, a failing 9-byte input
        // means its first 4 bytes must fail the same way. Empty input is skipped because halving
        // it changes nothing.
        if (error.kind() == WireError::Kind::Truncated && size > 0)
            check(truncated(parse_header(input.first(size / 2))));
        return 0;
    }

    // Every header is at least 4 bytes and never extends past the input.
    check(header->header_len >= 4 && header->header_len <= size);
    const ByteSpan own = input.first(header->header_len);
    const auto again = parse_header(own);
    // The header must parse from its own bytes alone, with nothing after it, and give the same
    // length and fields.
    check(again && again->header_len == header->header_len && same_header(*again, *header));
    check(own_reader_len(input, header->kind()) == header->header_len);
    // One byte short must be Truncated. header_len is at least 4, so this prefix is at least 3
    // bytes.
    check(truncated(parse_header(own.first(header->header_len - 1))));
    // A cut at half is checked too. For example, a 10-byte header cut to 5 bytes must still read
    // as Truncated.
    check(truncated(parse_header(own.first(header->header_len / 2))));

    // Readers accept wide QuicVarints; the writer's minimal forms read back the same.
    Bytes written;
    check(write_any(*header, written).has_value());
    // The writer uses minimal varints, so its output can only match or undercut the input's header
    // length.
    check(written.size() <= header->header_len);
    const auto reread = parse_header(written);
    // The rewritten bytes must parse to exactly their own length and to the same fields as the
    // original header.
    check(reread && reread->header_len == written.size() && same_header(*reread, *header));
    return 0;
}
