#pragma once
// Writes a key text as a MessagePack string in its shortest form.

#include <cstdint>
#include <limits>
#include <string_view>

#include "qzfastobjects/common/bytes.hpp"
#include "qzfastobjects/serialization/encoder.hpp"

namespace qzfastobjects::fdmap {

// False, with nothing written, for a text no string header can describe.
inline bool write_msgpack_str(common::Bytes& out, std::string_view text) {
    if (text.size() > std::numeric_limits<std::uint32_t>::max()) return false;
    serialization::write_str_header(out, static_cast<std::uint32_t>(text.size()));
    common::append(out, common::as_bytes(text));
    return true;
}

}  // namespace qzfastobjects::fdmap
