#pragma once
// STP: one MessagePack value as a body.

#include <cstdint>
#include <optional>

#include "qzfastobjects/body/value_payload.hpp"
#include "qzfastobjects/common/bytes.hpp"
#include "qzfastobjects/common/result.hpp"
#include "qzfastobjects/common/shared_bytes.hpp"
#include "qzfastobjects/common/wire_error.hpp"
#include "qzfastobjects/compress/compression_info.hpp"
#include "qzfastobjects/container/header_records.hpp"

namespace qzfastobjects::body {

struct Stp {
    static constexpr container::ContainerKind kKind = container::ContainerKind::Stp;

    PackedValue payload;
    std::uint64_t version = 0;
    std::optional<CompressionInfo> compression;  // absent: written as all four fields 0

    // The container as a header and the packed value lent (compressed: all in the head).
    Result<WireParts, WireError> wire_parts() const;
    Result<Bytes, WireError> encode() const;
    // Reads an STP container; the result holds the compression of its flag byte. From shared
    // bytes, a value stored as is stays a slice of them.
    static Result<Stp, WireError> decode(ByteSpan bytes);
    static Result<Stp, WireError> decode_shared(const SharedBytes& bytes);
    // decode_shared short of reading the value: the container, and its value to be read
    // and judged by the holder that settles it.
    static Result<Unsettled<Stp>, WireError> receive(const SharedBytes& bytes);

    friend bool operator==(const Stp&, const Stp&) = default;
};

}  // namespace qzfastobjects::body
