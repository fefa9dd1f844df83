#pragma once
// One zstd context of each kind per thread, made at the thread's first use, reused by
// every later one and freed when the thread ends: this thread's decompression context for
// one-shot decompression, and a compression context (a fresh one per body costs more than
// compressing a small body does).
//
// Not common::ThreadLease, which lends an object that always exists and is emptied in
// place after each use: a zstd context is made by the library on first use and that can
// fail (the caller then reports "zstd dctx init" or "zstd cctx init" rather than getting
// an object), and a context cannot be shrunk, only kept whole or freed, so one grown too
// large is freed and the next use makes a new one (counted, for the tests that check the
// context is kept).

#include <cstddef>
#include <optional>

typedef struct ZSTD_DCtx_s ZSTD_DCtx;
typedef struct ZSTD_CCtx_s ZSTD_CCtx;

namespace qzfastobjects::compress {

// Exclusive use of this thread's context of one kind for one call. Taking it empties the
// cell and the lease puts it back, so a nested use (which nothing does) would make its own
// context rather than share one mid-frame.
template <class Context>
class ThreadContextLease {
public:
    // None when the cell is empty and no context can be made; the cell then stays empty.
    static std::optional<ThreadContextLease> take();

    ThreadContextLease(ThreadContextLease&& other) noexcept : context_(other.context_) { other.context_ = nullptr; }
    ThreadContextLease(const ThreadContextLease&) = delete;
    ThreadContextLease& operator=(const ThreadContextLease&) = delete;
    ThreadContextLease& operator=(ThreadContextLease&&) = delete;
    ~ThreadContextLease();

    Context* get() const { return context_; }

    // How many contexts this thread has created for its cell so far (diagnostics: a count
    // above one means the context was not kept).
    static std::size_t creations();

private:
    explicit ThreadContextLease(Context* context) : context_(context) {}
    Context* context_;
};

extern template class ThreadContextLease<ZSTD_DCtx>;
extern template class ThreadContextLease<ZSTD_CCtx>;

using ThreadDctxLease = ThreadContextLease<ZSTD_DCtx>;
using ThreadCctxLease = ThreadContextLease<ZSTD_CCtx>;

inline std::size_t thread_dctx_creations() { return ThreadDctxLease::creations(); }

}  // namespace qzfastobjects::compress
