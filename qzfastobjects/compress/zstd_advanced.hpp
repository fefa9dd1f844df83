#pragma once
// The library's advanced section (frame header reader, block-by-block decoder, block
// compressor, compression parameters, header size constants), which the library may change
// in any release. Every file that needs it includes this header instead of <zstd.h>, so that
// moving to a library whose advanced section was not checked against this code fails the
// build here.

#ifndef ZSTD_STATIC_LINKING_ONLY
#define ZSTD_STATIC_LINKING_ONLY
#endif
#include <zstd.h>

// Checked against 1.5.4 to 1.5.6: ZSTD_getFrameHeader and ZSTD_frameHeader's fields,
// ZSTD_getCParams, ZSTD_WINDOWLOG_LIMIT_DEFAULT, ZSTD_FRAMEHEADERSIZE_MAX,
// ZSTD_SKIPPABLEHEADERSIZE, and (tests, fuzz seeds) ZSTD_compressBegin/ZSTD_compressBlock.
// Checked against 1.5.4, the version built here: the block-by-block decoder
// (ZSTD_decompressBegin, ZSTD_nextSrcSizeToDecompress, ZSTD_nextInputType,
// ZSTD_decompressContinue, whose checks of each block's sizes ZstdFrameDecoder relies on,
// and ZSTD_decodingBufferSize_min, the ring's size).
static_assert(ZSTD_VERSION_NUMBER >= 10500 && ZSTD_VERSION_NUMBER < 10600,
              "zstd's advanced section is used as of 1.5.x: check the facilities listed in "
              "qzfastobjects/compress/zstd_advanced.hpp against this version, then widen the range");
