#pragma once
// ITP: a byte string tagged with the inType that says how to read it.

#include <cstdint>
#include <optional>

#include "qzfastobjects/body/value_payload.hpp"
#include "qzfastobjects/common/bytes.hpp"
#include "qzfastobjects/common/shared_bytes.hpp"
#include "qzfastobjects/common/result.hpp"
#include "qzfastobjects/common/wire_error.hpp"
#include "qzfastobjects/compress/compression_info.hpp"
#include "qzfastobjects/container/header_records.hpp"
#include "qzfastobjects/intype/interpretator.hpp"

namespace qzfastobjects::body {

using intype::Interpretator;

struct Itp {
    static constexpr container::ContainerKind kKind = container::ContainerKind::Itp;

    SharedBytes payload;
    Interpretator interpretator = Interpretator::custom({});
    std::uint64_t interpretator_version = 0;
    std::optional<CompressionInfo> compression;  // absent: the inType's default

    // A body of `data` read as `interpretator`, version 0, with the inType's default
    // compression when written.
    static Itp make(Interpretator interpretator, SharedBytes data);

    // The compression written: the one given, else the inType default.
    CompressionInfo effective_compression() const;

    // The container bytes. Any standard code from 2 up encodes, 72 and above included.
    // As parts: the header and the payload lent (compressed: all in the head).
    Result<WireParts, WireError> wire_parts() const;
    Result<Bytes, WireError> encode() const;
    // Reads an ITP container. Only standard codes 2 to 71 are accepted: a code of 72 or
    // more is "Unknown standard interpretator code". A custom name stays custom even when
    // it spells a standard name.
    static Result<Itp, WireError> decode(ByteSpan bytes);
    // From shared bytes, a payload stored as is stays a slice of them.
    static Result<Itp, WireError> decode_shared(const SharedBytes& bytes);

    friend bool operator==(const Itp&, const Itp&) = default;
};

}  // namespace qzfastobjects::body
