#pragma once
// DMP: one MessagePack value as a body, named by a schema.

#include <cstdint>
#include <optional>
#include <string>

#include "qzfastobjects/common/bytes.hpp"
#include "qzfastobjects/common/result.hpp"
#include "qzfastobjects/common/wire_error.hpp"
#include "qzfastobjects/compress/compression_info.hpp"
#include "qzfastobjects/container/header_records.hpp"
#include "qzfastobjects/serialization/value.hpp"

namespace qzfastobjects::body {

using common::ByteSpan;
using common::Bytes;
using common::Result;
using common::WireError;
using compress::CompressionInfo;
using serialization::Value;

struct Dmp {
    static constexpr container::ContainerKind kKind = container::ContainerKind::Dmp;

    std::string schema_name;  // non-empty when made here; a decoded one may be empty
    Value payload;
    std::uint64_t version = 0;
    std::optional<CompressionInfo> compression;  // absent: written as all four fields 0
    std::uint8_t schema_kind = 0;

    // Refuses an empty schema_name: "schema_name must be a non-empty str".
    static Result<Dmp, WireError> make(std::string schema_name, Value payload, std::uint64_t version,
                                       std::optional<CompressionInfo> compression, std::uint8_t schema_kind);

    Result<Bytes, WireError> encode() const;
    static Result<Dmp, WireError> decode(ByteSpan bytes);

    friend bool operator==(const Dmp&, const Dmp&) = default;
};

}  // namespace qzfastobjects::body
