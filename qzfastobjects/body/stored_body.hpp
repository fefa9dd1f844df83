#pragma once
// The payload behind a container header as a body keeps it: decompressed, or the bytes as
// stored. When the container came as shared bytes, a payload stored as is is a slice of
// them rather than a copy.

#include <cstdint>

#include "qzfastobjects/common/bytes.hpp"
#include "qzfastobjects/common/result.hpp"
#include "qzfastobjects/common/shared_bytes.hpp"
#include "qzfastobjects/common/wire_error.hpp"
#include "qzfastobjects/compress/compression_info.hpp"
#include "qzfastobjects/container/stored_payload.hpp"

namespace qzfastobjects::body {

// `stored` lies inside `*source` when a source is given.
inline common::Result<common::SharedBytes, common::WireError> stored_body(common::ByteSpan stored,
                                                                          const compress::CompressionInfo& flags,
                                                                          const common::SharedBytes* source) {
    auto payload = QZ_TRY(container::read_stored_payload(stored, flags));
    if (payload.is_owned()) return std::move(payload).shared();
    const common::ByteSpan bytes = payload.bytes();
    if (source != nullptr) return source->slice(bytes);
    return common::SharedBytes::copy_of(bytes);
}

}  // namespace qzfastobjects::body
