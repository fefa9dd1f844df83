#pragma once
// DMP: one MessagePack value as a body, named by a schema.

#include <cstdint>
#include <optional>
#include <string>

#include "qzfastobjects/body/value_payload.hpp"
#include "qzfastobjects/common/bytes.hpp"
#include "qzfastobjects/common/result.hpp"
#include "qzfastobjects/common/shared_bytes.hpp"
#include "qzfastobjects/common/wire_error.hpp"
#include "qzfastobjects/compress/compression_info.hpp"
#include "qzfastobjects/container/header_records.hpp"

namespace qzfastobjects::body {

struct Dmp {
    static constexpr container::ContainerKind kKind = container::ContainerKind::Dmp;

    std::string schema_name;  // non-empty when made here; a decoded one may be empty
    PackedValue payload;
    std::uint64_t version = 0;
    std::optional<CompressionInfo> compression;  // absent: written as all four fields 0
    std::uint8_t schema_kind = 0;

    // Refuses an empty schema_name: "schema_name must be a non-empty str".
    static Result<Dmp, WireError> make(std::string schema_name, PackedValue payload, std::uint64_t version,
                                       std::optional<CompressionInfo> compression, std::uint8_t schema_kind);

    // The container as a header and the packed value lent (compressed: all in the head).
    Result<WireParts, WireError> wire_parts() const;
    Result<Bytes, WireError> encode() const;
    static Result<Dmp, WireError> decode(ByteSpan bytes);
    // From shared bytes, a value stored as is stays a slice of them.
    static Result<Dmp, WireError> decode_shared(const SharedBytes& bytes);
    // decode_shared short of reading the value, as Stp::receive.
    static Result<Unsettled<Dmp>, WireError> receive(const SharedBytes& bytes);

    friend bool operator==(const Dmp&, const Dmp&) = default;
};

}  // namespace qzfastobjects::body
