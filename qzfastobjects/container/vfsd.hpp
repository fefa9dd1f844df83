#pragma once
// The VFSD container: a path and a list of frames, each a small record with a type, a name,
// a 32-byte id, an update time and optional bytes. Its payload is one MessagePack array of
// five items per frame, back to back. There is no maker: a Vfsd is built field by field and
// checked when it is encoded.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "qzfastobjects/common/bytes.hpp"
#include "qzfastobjects/common/result.hpp"
#include "qzfastobjects/common/shared_bytes.hpp"
#include "qzfastobjects/common/wire_error.hpp"
#include "qzfastobjects/compress/compression_info.hpp"

namespace qzfastobjects::container {

using common::ByteSpan;
using common::Bytes;
using common::Result;
using common::WireError;

using AbsId = std::array<std::uint8_t, 32>;

struct VfsdFrame {
    std::uint16_t frame_type = 0;
    std::string name;
    AbsId abs_id{};
    std::uint64_t updated_ns = 0;  // at most 2^62-1 on the wire
    std::optional<common::SharedBytes> payload;  // absent is not the same as empty; shared, so copies of a frame share it

    friend bool operator==(const VfsdFrame&, const VfsdFrame&) = default;
};

struct Vfsd {
    std::string path;
    std::vector<VfsdFrame> frames;
    std::uint64_t version = 0;
    std::uint64_t count = 0;  // frames the header announces; must equal frames.size() to encode
    std::uint64_t created_ns = 0;
    std::uint64_t updated_ns = 0;
    std::uint64_t epoch = 0;
    std::optional<compress::CompressionInfo> compression{};  // absent: written as all zero

    // Container bytes. "VFSD frame count mismatch" when frames.size() differs from count;
    // then the frame, header and compression errors in that order.
    Result<Bytes, WireError> encode() const;
    // Reads the header, undoes compression, decodes exactly `count` frames. The result holds
    // the compression present, as the flag byte gave it.
    static Result<Vfsd, WireError> decode(ByteSpan bytes);

    friend bool operator==(const Vfsd&, const Vfsd&) = default;
};

// The VFSD payload of `frames`. An updated_ns above 2^62-1: "vfsd frame updated_ns exceeds
// 2^62-1"; a name or payload too long for MessagePack (2^32 bytes or more): "vfsd frame
// name" or "vfsd frame payload".
Result<Bytes, WireError> encode_vfsd_frames(const std::vector<VfsdFrame>& frames);

// Every frame of `payload`, checked item by item in order; the first fault ends the decoding.
// With an expected count, a different number of frames is "VFSD payload frame count
// mismatch".
Result<std::vector<VfsdFrame>, WireError> decode_vfsd_frames(ByteSpan payload,
                                                             std::optional<std::uint64_t> expected_count);

}  // namespace qzfastobjects::container
