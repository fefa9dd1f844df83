#pragma once
// The stream decoder's road through a body, for tests that hold it against decompress_body.

#include <algorithm>
#include <optional>

#include "qzfastobjects/compress/zstd_stream_decoder.hpp"

namespace qzfastobjects::compress::testing {

// What the stream decoder makes of `input` cut into pieces of `piece` bytes (0: whole);
// none when it refuses the data or the input ends inside a frame.
inline std::optional<common::Bytes> streamed(common::ByteSpan input, std::size_t piece) {
    auto decoder = ZstdStreamDecoder::create();
    if (!decoder) return std::nullopt;
    if (piece == 0) piece = input.size() + 1;
    common::Bytes out;
    for (std::size_t pos = 0; pos < input.size(); pos += piece) {
        const auto error = decoder->feed(input.subspan(pos, std::min(piece, input.size() - pos)),
                                         [&](common::ByteSpan part) {
                                             common::append(out, part);
                                             return true;
                                         });
        if (error) return std::nullopt;
    }
    if (!decoder->frame_complete()) return std::nullopt;
    return out;
}

}  // namespace qzfastobjects::compress::testing
