#pragma once
// The arguments of each container, read in the order that container fixes. The container
// classes and the TempDataObject makers take the same parameters at the same positions, so
// both read them here: `Sig` only decides the caller's name in binding messages.
//
// Arguments bound by name are converted with their note; the payload and the checks after
// it (STP and DMP values, VFSD frames, the ITP interpretator, the FAT checksum length) raise
// without one. Each returns empty with the Python error set.

#include <algorithm>
#include <optional>
#include <string>

#include "qzfastobjects/body/dmp.hpp"
#include "qzfastobjects/body/itp.hpp"
#include "qzfastobjects/body/stp.hpp"
#include "qzfastobjects/container/fat_manifest.hpp"
#include "qzfastobjects/container/vfsd.hpp"
#include "qzpyobjects/container/field_convert.hpp"
#include "qzpyobjects/conversion/packed_payload.hpp"
#include "qzpyobjects/glue/args.hpp"
#include "qzpyobjects/glue/errors.hpp"

namespace qzpyobjects::container {

using qzfastobjects::common::Bytes;

// (payload, version=0, compression_info=None)
template <const auto& Sig>
std::optional<qzfastobjects::body::Stp> stp_from_args(const glue::Args<Sig>& args) {
    qzfastobjects::body::Stp stp;
    CompressionArg compression;
    if (!args.template convert_one<1>(stp.version) || !args.template convert_one<2>(compression)) return std::nullopt;
    if (!conversion::pack_payload(args[0], stp.payload)) return std::nullopt;
    stp.compression = compression.value;
    return stp;
}

// (interpreterType, payload, interpretatorVersion, compression_info=None)
template <const auto& Sig>
std::optional<qzfastobjects::body::Itp> itp_from_args(const glue::Args<Sig>& args) {
    qzfastobjects::body::Itp itp;
    CompressionArg compression;
    Bytes payload;
    if (!args.template convert_one<1>(payload) || !args.template convert_one<2>(itp.interpretator_version) ||
        !args.template convert_one<3>(compression))
        return std::nullopt;
    itp.payload = std::move(payload);
    std::optional<Interpretator> interpretator = interpretator_from_py(args[0]);
    if (!interpretator) return std::nullopt;
    itp.interpretator = std::move(*interpretator);
    itp.compression = compression.value;
    return itp;
}

// (path, payload=None, version=0, created_ns=0, updated_ns=0, epoch=0, count=None,
//  compression_info=None). No count: the number of frames.
template <const auto& Sig>
std::optional<qzfastobjects::container::Vfsd> vfsd_from_args(const glue::Args<Sig>& args) {
    qzfastobjects::container::Vfsd vfsd;
    std::optional<std::uint64_t> count;
    CompressionArg compression;
    if (!args.template convert_one<0>(vfsd.path) || !args.template convert_one<2>(vfsd.version) ||
        !args.template convert_one<3>(vfsd.created_ns) || !args.template convert_one<4>(vfsd.updated_ns) ||
        !args.template convert_one<5>(vfsd.epoch))
        return std::nullopt;
    if (args[6]) {
        std::uint64_t given = 0;
        if (!args.template convert_one<6>(given)) return std::nullopt;
        count = given;
    }
    if (!args.template convert_one<7>(compression)) return std::nullopt;
    std::optional<std::vector<VfsdFrame>> frames = vfsd_frames_from_py(args[1]);
    if (!frames) return std::nullopt;
    vfsd.frames = std::move(*frames);
    vfsd.count = count.value_or(vfsd.frames.size());
    vfsd.compression = compression.value;
    return vfsd;
}

// (size, part_size, parts_count, payload=None, checksum=None, created_ns=0, version=0,
//  compression_info=None): the fields, checksum length checked; FatManifest::make checks the rest.
template <const auto& Sig>
std::optional<qzfastobjects::container::FatManifestFields> fat_fields_from_args(const glue::Args<Sig>& args) {
    qzfastobjects::container::FatManifestFields fields;
    std::optional<Bytes> checksum;
    CompressionArg compression;
    Bytes payload;
    if (!args.template convert_one<0>(fields.size) || !args.template convert_one<1>(fields.part_size) ||
        !args.template convert_one<2>(fields.parts_count) || !args.template convert_one<3>(payload))
        return std::nullopt;
    fields.payload = std::move(payload);
    if (args[4]) {
        Bytes given;
        if (!args.template convert_one<4>(given)) return std::nullopt;
        checksum = std::move(given);
    }
    if (!args.template convert_one<5>(fields.created_ns) || !args.template convert_one<6>(fields.version) ||
        !args.template convert_one<7>(compression))
        return std::nullopt;
    if (checksum) {
        qzfastobjects::container::FatChecksum sum{};
        if (checksum->size() != sum.size()) {
            glue::raise_value_error("checksum must be bytes(16)");
            return std::nullopt;
        }
        std::copy(checksum->begin(), checksum->end(), sum.begin());
        fields.checksum = sum;
    }
    fields.compression = compression.value;
    return fields;
}

// What Dmp::make takes.
struct DmpArgs {
    std::string schema_name;
    qzfastobjects::body::PackedValue payload;
    std::uint64_t version = 0;
    std::optional<CompressionInfo> compression;
    std::uint8_t schema_kind = 0;
};

// (schema_name, payload, version=0, compression_info=None, schema_kind=0)
template <const auto& Sig>
std::optional<DmpArgs> dmp_args_from(const glue::Args<Sig>& args) {
    DmpArgs dmp;
    CompressionArg compression;
    if (!args.template convert_one<0>(dmp.schema_name) || !args.template convert_one<2>(dmp.version) ||
        !args.template convert_one<3>(compression) || !args.template convert_one<4>(dmp.schema_kind))
        return std::nullopt;
    if (!conversion::pack_payload(args[1], dmp.payload)) return std::nullopt;
    dmp.compression = compression.value;
    return dmp;
}

}  // namespace qzpyobjects::container
