#include "qzfastobjects/compress/zstd_block_walk.hpp"

#include <algorithm>

namespace qzfastobjects::compress {

namespace {

constexpr std::size_t kBlockHeaderSize = 3;
constexpr std::size_t kChecksumSize = 4;
constexpr std::uint32_t kRaw = 0;
constexpr std::uint32_t kRle = 1;
constexpr std::uint32_t kCompressed = 2;

// The most a compressed block of `size` bytes can produce, within a frame whose largest
// block is `block_size_max`. The block holds a literals section and a sequences section of
// at least one byte (the count of sequences). Under 5 bytes there is no room for a
// literals header regenerating more than 4095 bytes (a 2-byte RLE header and its byte),
// nor for sequences lengthening their matches past 34 bytes by more than one byte of bits
// (at most 127 of them, under 4.6 KiB in all); from 5 bytes on RLE literals or one long
// match can fill a whole block.
std::uint64_t compressed_block_bound(std::size_t size, std::size_t block_size_max) {
    constexpr std::size_t kTinyBlock = 5;
    constexpr std::size_t kTinyBlockBound = 8192;
    return size < kTinyBlock ? std::min(kTinyBlockBound, block_size_max) : block_size_max;
}

}  // namespace

void ZstdBlockWalk::block_header(std::uint32_t header) {
    last_ = (header & 1) != 0;
    const std::uint32_t type = (header >> 1) & 3;
    const std::size_t size = header >> 3;
    switch (type) {
        case kRaw:
            broken_ = size > block_size_max_;
            left_ = size;
            output_bound_ += size;
            break;
        case kRle:
            broken_ = 1 > block_size_max_ || size > block_size_max_;
            left_ = 1;
            output_bound_ += size;
            break;
        case kCompressed:
            broken_ = size == 0 || size > block_size_max_;
            left_ = size;
            output_bound_ += compressed_block_bound(size, block_size_max_);
            break;
        default:  // reserved: both roads refuse it anyway
            broken_ = true;
    }
    stage_ = Stage::Content;
}

std::size_t ZstdBlockWalk::advance(common::ByteSpan bytes) {
    std::size_t pos = 0;
    while (!broken_ && stage_ != Stage::Finished) {
        if (stage_ == Stage::BlockHeader) {
            while (header_size_ < kBlockHeaderSize && pos < bytes.size()) header_[header_size_++] = bytes[pos++];
            if (header_size_ < kBlockHeaderSize) break;
            header_size_ = 0;
            block_header(header_[0] | (std::uint32_t{header_[1]} << 8) | (std::uint32_t{header_[2]} << 16));
            continue;
        }
        const std::size_t step = std::min(left_, bytes.size() - pos);
        pos += step;
        left_ -= step;
        if (left_ != 0) break;
        if (stage_ == Stage::Content && last_ && checksum_) {
            stage_ = Stage::Checksum;
            left_ = kChecksumSize;
        } else {
            stage_ = stage_ == Stage::Content && !last_ ? Stage::BlockHeader : Stage::Finished;
        }
    }
    return pos;
}

}  // namespace qzfastobjects::compress
