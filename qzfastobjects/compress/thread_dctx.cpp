/*
 * Lends each thread one zstd decompression context kept in a thread-local cell. take() empties the
 * cell or creates a counted context, and the lease's destructor refills the cell, or frees the
 * context if the cell is occupied.
 */
#include "qzfastobjects/compress/thread_dctx.hpp"

#include <zstd.h>

namespace qzfastobjects::compress {

namespace {

struct DctxCell {
    ZSTD_DCtx* dctx = nullptr;
    std::size_t creations = 0;
    ~DctxCell() { ZSTD_freeDCtx(dctx); }
};

thread_local DctxCell THREAD_DCTX;

}  // namespace

std::optional<ThreadDctxLease> ThreadDctxLease::take() {
    DctxCell& cell = THREAD_DCTX;
    ZSTD_DCtx* dctx = cell.dctx;
    cell.dctx = nullptr;
    if (dctx == nullptr) {
        dctx = ZSTD_createDCtx();
        if (dctx == nullptr) return std::nullopt;
        ++cell.creations;
    }
    return ThreadDctxLease(dctx);
}

ThreadDctxLease::~ThreadDctxLease() {
    // A moved-from lease holds null and gives nothing back.
    if (dctx_ == nullptr) return;
    DctxCell& cell = THREAD_DCTX;
    if (cell.dctx == nullptr) {
        cell.dctx = dctx_;
    } else {
        ZSTD_freeDCtx(dctx_);
    }
}

std::size_t thread_dctx_creations() { return THREAD_DCTX.creations; }

}  // namespace qzfastobjects::compress
