#pragma once
// THREAD_DCTX: one zstd decompression context per thread, made at the thread's first
// one-shot decompression, reused by every later one and freed when the thread ends.

#include <cstddef>
#include <optional>

typedef struct ZSTD_DCtx_s ZSTD_DCtx;

namespace qzfastobjects::compress {

// Exclusive use of this thread's context for one decompression. Taking it empties the
// cell and the lease puts it back, so a nested use (which nothing does) would make its own
// context rather than share one mid-frame.
class ThreadDctxLease {
public:
    // None when the cell is empty and no context can be made; the cell then stays empty.
    static std::optional<ThreadDctxLease> take();

    ThreadDctxLease(ThreadDctxLease&& other) noexcept : dctx_(other.dctx_) { other.dctx_ = nullptr; }
    ThreadDctxLease(const ThreadDctxLease&) = delete;
    ThreadDctxLease& operator=(const ThreadDctxLease&) = delete;
    ThreadDctxLease& operator=(ThreadDctxLease&&) = delete;
    ~ThreadDctxLease();

    ZSTD_DCtx* get() const { return dctx_; }

private:
    explicit ThreadDctxLease(ZSTD_DCtx* dctx) : dctx_(dctx) {}
    ZSTD_DCtx* dctx_;
};

// How many contexts this thread has created for its cell so far (diagnostics: a count
// above one means the context was not kept).
std::size_t thread_dctx_creations();

}  // namespace qzfastobjects::compress
