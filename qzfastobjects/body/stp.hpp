#pragma once
// STP: one MessagePack value as a body.

#include <cstdint>
#include <optional>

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

struct Stp {
    static constexpr container::ContainerKind kKind = container::ContainerKind::Stp;

    Value payload;
    std::uint64_t version = 0;
    std::optional<CompressionInfo> compression;  // absent: written as all four fields 0

    // The container bytes. Compressed, the value is encoded first and then compressed;
    // otherwise it is encoded straight behind the header.
    Result<Bytes, WireError> encode() const;
    // Reads an STP container; the result holds the compression of its flag byte.
    static Result<Stp, WireError> decode(ByteSpan bytes);

    friend bool operator==(const Stp&, const Stp&) = default;
};

}  // namespace qzfastobjects::body
