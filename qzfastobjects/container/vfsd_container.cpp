// The VFSD container: header, then the frame list, compressed as the flag byte says.

#include "qzfastobjects/compress/compress_body.hpp"
#include "qzfastobjects/container/parse_header.hpp"
#include "qzfastobjects/container/stored_payload.hpp"
#include "qzfastobjects/container/vfsd.hpp"
#include "qzfastobjects/container/write_header.hpp"

namespace qzfastobjects::container {

using common::Unexpected;

namespace {

// The widest VFSD header besides its path: type code, flag byte, path length and five
// QuicVarints of 8 bytes.
constexpr std::size_t kMaxVfsdHeaderFields = 2 + 1 + 8 * 6;

}  // namespace

Result<Bytes, WireError> Vfsd::encode() const {
    if (frames.size() != count) return Unexpected(WireError::invalid("VFSD frame count mismatch"));
    const Bytes body = QZ_TRY(encode_vfsd_frames(frames));
    const compress::CompressionInfo info = compression.value_or(compress::CompressionInfo{});
    Bytes out;
    out.reserve(body.size() + path.size() + kMaxVfsdHeaderFields);
    QZ_TRY(write_vfsd_header({version, info, path, count, created_ns, updated_ns, epoch}, out));
    QZ_TRY(compress::compress_body(info, body, out));
    return out;
}

Result<Vfsd, WireError> Vfsd::decode(ByteSpan bytes) {
    const auto [header, header_len] = QZ_TRY(parse_vfsd_header(bytes));
    const PayloadBytes payload = QZ_TRY(read_stored_payload(bytes.subspan(header_len), header.compression));
    Vfsd vfsd;
    vfsd.frames = QZ_TRY(decode_vfsd_frames(payload.bytes(), header.count));
    vfsd.path = std::string(header.path);
    vfsd.version = header.version;
    vfsd.count = header.count;
    vfsd.created_ns = header.created_ns;
    vfsd.updated_ns = header.updated_ns;
    vfsd.epoch = header.epoch;
    vfsd.compression = header.compression;
    return vfsd;
}

}  // namespace qzfastobjects::container
