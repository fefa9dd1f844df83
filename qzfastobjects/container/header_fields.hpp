#pragma once
// The two field readers the header readers are built from. Both report a field the bytes
// cut short as Truncated, so a header-first caller can wait for more.

#include <cstddef>
#include <cstdint>

#include "qzfastobjects/common/bytes.hpp"
#include "qzfastobjects/common/quic_varint.hpp"
#include "qzfastobjects/common/result.hpp"
#include "qzfastobjects/common/wire_error.hpp"

namespace qzfastobjects::container {

using common::Result;
using common::WireError;

// A QuicVarint in any of its four widths, minimal or not, and the bytes it took.
Result<common::QuicVarint, WireError> read_quic_varint(common::ByteSpan bytes);

struct LenBytes {
    common::ByteSpan bytes;  // a view into the input
    std::size_t taken;       // the length field and the bytes
};

// A QuicVarint length and that many bytes after it.
Result<LenBytes, WireError> read_len_bytes(common::ByteSpan bytes);

}  // namespace qzfastobjects::container
