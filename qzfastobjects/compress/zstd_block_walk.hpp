#pragma once
// The block rules of a zstd frame, read off its block headers alone.
//
// The format bounds both sizes of every block, stored and produced, by the frame's largest
// block (Block_Maximum_Size: the window, at most 128 KiB). The library's block-by-block
// calls, through which every road decodes (ZstdFrameDecoder), check that; the walk applies
// it too, so that a frame planned for a one-call decode is refused before any buffer is made
// for it, and adds the one rule the library does not apply piecewise:
//  - a raw block longer than the largest block, or a compressed block stored in more;
//  - an RLE block repeating more bytes than the largest block, or with no room for its one
//    stored byte (a frame declaring 0 bytes of content has a largest block of 0 bytes, so
//    even an empty RLE block breaks it);
//  - a compressed block of 0 bytes (it cannot hold the sections a compressed block starts
//    with; the library's piecewise decoding would take it as an empty block).
// The walk reads only block headers and steps over their contents, so it costs a few
// operations per block of up to 128 KiB. On the way it sums the most the blocks can
// produce (a raw or RLE block states its size, a compressed block yields at most the
// frame's largest block, and one of under 5 bytes at most 8 KiB): a frame declaring more
// content than that can only fail, so no road need make room for more.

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
