#pragma once
// The block rules that both decoding roads apply to a zstd frame on top of the library.
//
// The library checks a frame's blocks differently when it decodes a whole frame in one
// call (the one-shot road) and when it decodes piece by piece (the stream decoder), so a
// body could decode on one road and fail on the other. Where they differ, the frame
// breaks the format, no encoder writes it, and both roads refuse it:
//  - an RLE block whose one stored byte, or whose repeated bytes, exceed the frame's
//    largest block (the format bounds both sizes of every block by it; a frame declaring
//    0 bytes of content has a largest block of 0 bytes, so even an empty RLE block breaks
//    it; the one-shot call takes it, piecewise decoding does not);
//  - a compressed block of 0 bytes (it cannot hold the sections a compressed block
//    starts with; piecewise decoding takes it as an empty block, the one-shot call does
//    not).
// The walk reads only block headers and steps over their contents, so it costs a few
// operations per block of up to 128 KiB. On the way it sums the most the blocks can
// produce (a raw or RLE block states its size, a compressed block yields at most the
// frame's largest block, which the library enforces on both roads, and a compressed block
// of under 5 bytes at most 8 KiB): a frame declaring more content than that can only
// fail, so neither road need make room for more.

#include <cstddef>
#include <cstdint>

#include "qzfastobjects/common/bytes.hpp"

namespace qzfastobjects::compress {

class ZstdBlockWalk {
public:
    // A walk over the blocks that follow a frame header announcing blocks of at most
    // `block_size_max` bytes and, if `checksum`, a 4-byte checksum after the last one.
    ZstdBlockWalk(std::size_t block_size_max, bool checksum) : block_size_max_(block_size_max), checksum_(checksum) {}

    // Walks on over `bytes`, which continue the frame; stops at the frame's end or at the
    // first block that breaks a rule. Returns the bytes taken.
    std::size_t advance(common::ByteSpan bytes);

    bool broken() const { return broken_; }
    // The most that the blocks whose headers were read so far can produce.
    std::uint64_t output_bound() const { return output_bound_; }
    // The frame's last block, and its checksum if any, have been stepped over.
    bool finished() const { return stage_ == Stage::Finished; }

private:
    enum class Stage : std::uint8_t { BlockHeader, Content, Checksum, Finished };

    void block_header(std::uint32_t header);

    std::size_t block_size_max_;
    bool checksum_;
    bool broken_ = false;
    bool last_ = false;
    Stage stage_ = Stage::BlockHeader;
    std::uint8_t header_[3] = {};
    std::size_t header_size_ = 0;
    std::size_t left_ = 0;  // content or checksum bytes still to step over
    std::uint64_t output_bound_ = 0;
};

}  // namespace qzfastobjects::compress
