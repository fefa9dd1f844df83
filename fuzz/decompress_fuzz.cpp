// decompress_body over arbitrary bytes, with the streamed output capped low so that no
// input can make the run hold more than a few tens of MiB. Whatever decodes must decode
// the same through the chunked stream decoder.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "qzfastobjects/compress/compress_body.hpp"
#include "qzfastobjects/compress/decompress_body.hpp"
#include "qzfastobjects/compress/zstd_stream_decoder.hpp"

using namespace qzfastobjects;
using namespace qzfastobjects::compress;

namespace {

constexpr std::size_t kStreamCap = std::size_t{16} << 20;

void check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ByteSpan input(data, size);

    const auto body = decompress_body_capped(input, kStreamCap);
    if (body) {
        // The same bytes fed in uneven pieces give the same content and a finished frame.
        auto decoder = ZstdStreamDecoder::create();
        check(decoder.has_value());
        Bytes streamed;
        const std::size_t piece = 1 + (size % 97);
        for (std::size_t pos = 0; pos < size; pos += piece) {
            const auto error = decoder->feed(input.subspan(pos, std::min(piece, size - pos)), [&](ByteSpan out) {
                common::append(streamed, out);
                return streamed.size() <= body->size();
            });
            check(!error.has_value());
        }
        check(decoder->frame_complete());
        check(streamed == *body);
    } else {
        const auto reason = body.error().reason();
        check(reason == "zstd decompression failed" || reason == "zstd stream output exceeds limit");
    }

    // Any input compresses and comes back unchanged.
    Bytes frame = {0xEE};
    check(compress_body({1, 0, 0, static_cast<std::uint8_t>(size & 1)}, input, frame).has_value());
    const auto back = decompress_body(ByteSpan(frame).subspan(1));
    check(back.has_value() && *back == Bytes(input.begin(), input.end()));
    return 0;
}
