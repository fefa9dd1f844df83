// The VFSD frame list: one fixarray of five per frame, [type, name, abs_id, updated_ns,
// payload or nil], nothing between or after them.

#include <algorithm>
#include <limits>

#include "qzfastobjects/common/quic_varint.hpp"
#include "qzfastobjects/container/vfsd.hpp"
#include "qzfastobjects/serialization/decoder.hpp"
#include "qzfastobjects/serialization/encoder.hpp"
#include "qzfastobjects/serialization/wire_forms.hpp"

namespace qzfastobjects::container {

using common::Unexpected;
using serialization::Value;
namespace wire = serialization::wire;

namespace {

constexpr std::uint8_t kFrameMarker = wire::marker::kFixArray | 5;
constexpr std::size_t kFrameItems = 5;
// 95, a fixint type, an empty fixstr, C4 20 and 32 bytes, a fixint time, C0.
constexpr std::size_t kSmallestFrame = 1 + 1 + 1 + 2 + 32 + 1 + 1;

void put_uint(Bytes& out, std::uint64_t value) {
    std::uint8_t buffer[wire::kMaxHeader];
    out.insert(out.end(), buffer, wire::put_uint(buffer, value));
}

// MessagePack lengths stop below 2^32; a longer element cannot be framed.
bool fits_length(std::size_t n) { return n <= wire::kMaxWireLength; }

Result<void, WireError> encode_frame(const VfsdFrame& frame, Bytes& out) {
    out.push_back(kFrameMarker);
    put_uint(out, frame.frame_type);
    if (!fits_length(frame.name.size())) return Unexpected(WireError::invalid("vfsd frame name"));
    serialization::write_str_header(out, static_cast<std::uint32_t>(frame.name.size()));
    common::append(out, common::as_bytes(frame.name));
    serialization::write_bin_header(out, static_cast<std::uint32_t>(frame.abs_id.size()));
    common::append(out, frame.abs_id);
    if (frame.updated_ns >= common::kQuicVarintLimit)
        return Unexpected(WireError::invalid("vfsd frame updated_ns exceeds 2^62-1"));
    put_uint(out, frame.updated_ns);
    if (!frame.payload) {
        out.push_back(wire::marker::kNil);
        return {};
    }
    if (!fits_length(frame.payload->size())) return Unexpected(WireError::invalid("vfsd frame payload"));
    serialization::write_bin_header(out, static_cast<std::uint32_t>(frame.payload->size()));
    common::append(out, *frame.payload);
    return {};
}

// An integer in the signed 64-bit range; UInt holds only values above it.
const std::int64_t* signed_int(const Value& value) { return value.get_if<std::int64_t>(); }

Result<std::uint16_t, WireError> frame_type(const Value& item) {
    const std::int64_t* type = signed_int(item);
    if (!type) return Unexpected(WireError::invalid("frame type must be int"));
    // Read as unsigned, so a negative type is out of range too.
    if (static_cast<std::uint64_t>(*type) > std::numeric_limits<std::uint16_t>::max())
        return Unexpected(WireError::invalid("frame type range"));
    return static_cast<std::uint16_t>(*type);
}

Result<std::uint64_t, WireError> updated_ns(const Value& item) {
    const std::int64_t* ns = signed_int(item);
    if (!ns) return Unexpected(WireError::invalid("frame updated_ns must be int"));
    if (*ns < 0) return Unexpected(WireError::invalid("value must be >= 0"));
    if (static_cast<std::uint64_t>(*ns) >= common::kQuicVarintLimit)
        return Unexpected(WireError::invalid("value exceeds 2^62-1"));
    return static_cast<std::uint64_t>(*ns);
}

// The items are checked in order and moved out only once all of them pass.
Result<VfsdFrame, WireError> frame_from_value(Value& value) {
    auto* items = value.get_if<serialization::Array>();
    if (!items || items->size() != kFrameItems)
        return Unexpected(WireError::invalid("VFSD frame must be a tuple/list of 5 items"));
    VfsdFrame frame;
    frame.frame_type = QZ_TRY(frame_type((*items)[0]));
    auto* name = (*items)[1].get_if<serialization::Str>();
    if (!name) return Unexpected(WireError::invalid("frame name must be str"));
    const auto* abs_id = (*items)[2].get_if<serialization::Bin>();
    if (!abs_id || abs_id->bytes.size() != frame.abs_id.size())
        return Unexpected(WireError::invalid("frame abs_id must be bytes(32)"));
    frame.updated_ns = QZ_TRY(updated_ns((*items)[3]));
    auto* payload = (*items)[4].get_if<serialization::Bin>();
    if (!payload && !(*items)[4].is<serialization::Nil>())
        return Unexpected(WireError::invalid("frame payload must be bytes or None"));

    frame.name = std::move(name->text);
    std::copy(abs_id->bytes.begin(), abs_id->bytes.end(), frame.abs_id.begin());
    if (payload) frame.payload = std::move(payload->bytes);
    return frame;
}

}  // namespace

Result<Bytes, WireError> encode_vfsd_frames(const std::vector<VfsdFrame>& frames) {
    std::size_t total = 0;
    for (const VfsdFrame& frame : frames) total += frame.name.size() + (frame.payload ? frame.payload->size() : 0) + 48;
    Bytes out;
    out.reserve(total);
    for (const VfsdFrame& frame : frames) QZ_TRY(encode_frame(frame, out));
    return out;
}

Result<std::vector<VfsdFrame>, WireError> decode_vfsd_frames(ByteSpan payload,
                                                             std::optional<std::uint64_t> expected_count) {
    // The header's count is a claim, not a promise: reserve no more than the bytes can hold.
    std::vector<VfsdFrame> frames;
    frames.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(expected_count.value_or(0),
                                                                    payload.size() / kSmallestFrame)));
    // Extension values stay extension values: an id or payload sent as one is refused.
    const serialization::DecodeOptions options{.raw_str = false, .ext_as_bin = false};
    std::size_t pos = 0;
    while (pos < payload.size()) {
        auto value = serialization::decode_value(payload.data(), payload.size(), pos, options);
        if (!value) {
            return Unexpected(WireError::invalid(value.error() == serialization::MsgpackError::Truncated
                                                     ? "VFSD payload has trailing incomplete msgpack frame"
                                                     : common::kBadMsgpackPayload));
        }
        frames.push_back(QZ_TRY(frame_from_value(*value)));
    }
    if (expected_count && frames.size() != *expected_count)
        return Unexpected(WireError::invalid("VFSD payload frame count mismatch"));
    return frames;
}

}  // namespace qzfastobjects::container
