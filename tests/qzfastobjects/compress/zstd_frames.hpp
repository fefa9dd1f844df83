#pragma once
// Frames made with the library directly, so the tests control what the frame header says.

// The block-level compressor is in the library's advanced section.
#include "qzfastobjects/compress/zstd_advanced.hpp"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "qzfastobjects/common/bytes.hpp"

namespace qzfastobjects::compress::testing {

// A frame of `size` bytes of `fill`, made in pieces so that no source of that size has to
// exist. `declare` says whether its header records the content size.
inline common::Bytes repeated_byte_frame(std::uint64_t size, std::uint8_t fill, bool declare, int level = 1) {
    ZSTD_CCtx* cctx = ZSTD_createCCtx();
    ZSTD_CCtx_setParameter(cctx, ZSTD_c_compressionLevel, level);
    ZSTD_CCtx_setParameter(cctx, ZSTD_c_contentSizeFlag, declare ? 1 : 0);
    if (declare) ZSTD_CCtx_setPledgedSrcSize(cctx, size);
    const common::Bytes piece(std::size_t{1} << 20, fill);
    common::Bytes out(ZSTD_CStreamOutSize());
    common::Bytes frame;
    std::uint64_t left = size;
    for (;;) {
        const std::size_t take = left < piece.size() ? static_cast<std::size_t>(left) : piece.size();
        left -= take;
        const ZSTD_EndDirective mode = left == 0 ? ZSTD_e_end : ZSTD_e_continue;
        ZSTD_inBuffer in{piece.data(), take, 0};
        for (;;) {
            ZSTD_outBuffer o{out.data(), out.size(), 0};
            const std::size_t remaining = ZSTD_compressStream2(cctx, &o, &in, mode);
            if (ZSTD_isError(remaining)) throw std::runtime_error(ZSTD_getErrorName(remaining));
            frame.insert(frame.end(), out.begin(), out.begin() + static_cast<std::ptrdiff_t>(o.pos));
            if (mode == ZSTD_e_end ? remaining == 0 : in.pos == in.size) break;
        }
        if (left == 0) break;
    }
    ZSTD_freeCCtx(cctx);
    return frame;
}

// A hand-made frame header that declares `declared` bytes in its 8-byte size field, or
// nothing, under a window of 2^`window_log` bytes plus `eighths` eighths of that (so blocks
// of up to 128 KiB from 17 on).
inline common::Bytes frame_header(std::optional<std::uint64_t> declared, unsigned window_log = 17,
                                  unsigned eighths = 0) {
    common::Bytes out = {0x28, 0xB5, 0x2F, 0xFD, static_cast<std::uint8_t>(declared ? 0xC0 : 0x00),
                         static_cast<std::uint8_t>((window_log - 10) << 3 | eighths)};
    if (declared)
        for (int shift = 0; shift < 64; shift += 8) out.push_back(static_cast<std::uint8_t>(*declared >> shift));
    return out;
}

// A single-segment frame header: no window descriptor, the window is the content size it
// declares in its 8-byte size field.
inline common::Bytes single_segment_header(std::uint64_t declared) {
    common::Bytes out = {0x28, 0xB5, 0x2F, 0xFD, 0xE0};
    for (int shift = 0; shift < 64; shift += 8) out.push_back(static_cast<std::uint8_t>(declared >> shift));
    return out;
}

enum class BlockType : std::uint32_t { Raw = 0, Rle = 1, Compressed = 2 };

// Appends a block: its 3-byte header, giving `size` (the content's length; for RLE, the
// repeat count), then `content` as stored.
inline void add_block(common::Bytes& frame, BlockType type, std::size_t size, common::ByteSpan content, bool last) {
    const std::uint32_t header =
        (static_cast<std::uint32_t>(size) << 3) | (static_cast<std::uint32_t>(type) << 1) | (last ? 1u : 0u);
    for (int shift = 0; shift < 24; shift += 8) frame.push_back(static_cast<std::uint8_t>(header >> shift));
    common::append(frame, content);
}

inline void add_raw_block(common::Bytes& frame, std::string_view content, bool last) {
    add_block(frame, BlockType::Raw, content.size(), common::as_bytes(content), last);
}

inline void add_rle_block(common::Bytes& frame, std::uint8_t byte, std::size_t count, bool last) {
    add_block(frame, BlockType::Rle, count, common::ByteSpan(&byte, 1), last);
}

// `header`, then one last raw block of `size` bytes of 'x'.
inline common::Bytes raw_block_frame(common::Bytes header, std::size_t size) {
    add_block(header, BlockType::Raw, size, common::Bytes(size, 'x'), true);
    return header;
}

// `header`, then one last compressed block holding only RLE literals: `size` bytes of `byte`
// (a 3-byte literals section header for up to 2^20 - 1 bytes, the byte, no sequences), 5
// stored bytes that regenerate `size`.
inline common::Bytes rle_literals_frame(common::Bytes header, std::size_t size, std::uint8_t byte) {
    const common::Bytes content = {static_cast<std::uint8_t>(0x0D | (size & 0xF) << 4),
                                   static_cast<std::uint8_t>(size >> 4), static_cast<std::uint8_t>(size >> 12), byte,
                                   0x00};
    add_block(header, BlockType::Compressed, content.size(), content, true);
    return header;
}

// A peer's blocks: two compressed blocks, the first of 32 bytes (24 raw literals, then one
// sequence whose match runs on past 128 KiB) regenerating more than a block may, 140,003
// bytes in all. `header` should declare 140,003 bytes, or nothing.
inline common::Bytes long_match_frame(common::Bytes header) {
    static const std::uint8_t blocks[] = {
        0x04, 0x01, 0x00, 0xc0, 0x74, 0x68, 0x65, 0x20, 0x71, 0x75, 0x69, 0x63, 0x6b, 0x20, 0x62, 0x72,
        0x6f, 0x77, 0x6e, 0x20, 0x66, 0x6f, 0x78, 0x20, 0x32, 0x32, 0x39, 0x20, 0x01, 0x00, 0xa0, 0xff,
        0x6f, 0x3e, 0xc7, 0x45, 0x00, 0x00, 0x00, 0x01, 0x00, 0xdd, 0x62, 0xf9, 0x09, 0x04};
    common::append(header, blocks);
    return header;
}

// The content size the frame header records, if it records one.
inline std::optional<std::uint64_t> declared_size(common::ByteSpan frame) {
    const unsigned long long size = ZSTD_getFrameContentSize(frame.data(), frame.size());
    if (size == ZSTD_CONTENTSIZE_UNKNOWN || size == ZSTD_CONTENTSIZE_ERROR) return std::nullopt;
    return size;
}

// A frame of `size` bytes that repeat with period 3072, made of 1 KiB blocks that copy
// from 3072 bytes back, under a header that declares `size` and a window of only 1 KiB:
// its matches reach past the window it declares. No encoder writes that; the one-shot
// decoder takes it (it keeps the whole output as history).
struct FrameAndContent {
    common::Bytes frame;
    common::Bytes content;
};

inline FrameAndContent far_reference_frame(std::size_t size = 16384) {
    common::Bytes source(size);
    std::uint32_t state = 1;
    for (std::size_t i = 0; i < size; ++i) {
        state = state * 1103515245u + 12345u;
        source[i] = i < 3072 ? static_cast<std::uint8_t>(state >> 16) : source[i - 3072];
    }
    ZSTD_CCtx* cctx = ZSTD_createCCtx();
    ZSTD_compressBegin(cctx, 1);
    // Magic, descriptor (4-byte content size, not single-segment), window 1 KiB, size.
    common::Bytes frame = {0x28, 0xB5, 0x2F, 0xFD, 0x80, 0x00};
    for (int shift = 0; shift < 32; shift += 8) frame.push_back(static_cast<std::uint8_t>(size >> shift));
    constexpr std::size_t kBlock = 1024;
    for (std::size_t at = 0; at < size; at += kBlock) {
        std::vector<std::uint8_t> block(ZSTD_compressBound(kBlock));
        std::size_t stored = ZSTD_compressBlock(cctx, block.data(), block.size(), source.data() + at, kBlock);
        if (ZSTD_isError(stored)) throw std::runtime_error(ZSTD_getErrorName(stored));
        const std::uint32_t type = stored == 0 ? 0 : 2;  // raw when it did not compress
        if (stored == 0) {
            block.assign(source.begin() + static_cast<std::ptrdiff_t>(at),
                         source.begin() + static_cast<std::ptrdiff_t>(at + kBlock));
            stored = kBlock;
        }
        const std::uint32_t header =
            (static_cast<std::uint32_t>(type == 0 ? kBlock : stored) << 3) | (type << 1) | (at + kBlock >= size ? 1 : 0);
        for (int shift = 0; shift < 24; shift += 8) frame.push_back(static_cast<std::uint8_t>(header >> shift));
        frame.insert(frame.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(stored));
    }
    ZSTD_freeCCtx(cctx);
    return {frame, source};
}

}  // namespace qzfastobjects::compress::testing
