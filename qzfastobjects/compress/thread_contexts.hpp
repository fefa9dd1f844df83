#pragma once
// One zstd context of each kind per thread (common::ThreadLease), made at the thread's first
// use, reused by every later one and freed when the thread ends: this thread's decompression
// context for one-shot decompression, and a compression context (a fresh one per body costs
// more than compressing a small body does).
//
// Making a context can fail (the caller then reports "zstd dctx init" or "zstd cctx init"),
// and a context cannot be shrunk, only kept whole or freed: one grown too large is freed and
// the next use makes a new one.

#include <cstddef>
#include <memory>
#include <optional>
#include <utility>

#include "qzfastobjects/common/thread_lease.hpp"

typedef struct ZSTD_DCtx_s ZSTD_DCtx;
typedef struct ZSTD_CCtx_s ZSTD_CCtx;

namespace qzfastobjects::compress {

template <class Context>
struct ThreadContexts {
    struct Free {
        void operator()(Context* context) const;
    };
    using Object = std::unique_ptr<Context, Free>;
    static Object make();
    static bool settle(Object& context);
};

// Exclusive use of this thread's context of one kind for one call; a nested use (which
// nothing does) makes its own context rather than share one mid-frame.
template <class Context>
class ThreadContextLease {
public:
    // None when no context can be made.
    static std::optional<ThreadContextLease> take() {
        common::ThreadLease<ThreadContexts<Context>> lease;
        if (lease.object() == nullptr) return std::nullopt;
        return ThreadContextLease(std::move(lease));
    }

    Context* get() const { return lease_.object().get(); }

    // How many contexts this thread has made for its cell so far (diagnostics: a count
    // above one means the context was not kept).
    static std::size_t creations() { return common::ThreadLease<ThreadContexts<Context>>::made(); }

private:
    explicit ThreadContextLease(common::ThreadLease<ThreadContexts<Context>>&& lease) : lease_(std::move(lease)) {}
    common::ThreadLease<ThreadContexts<Context>> lease_;
};

extern template struct ThreadContexts<ZSTD_DCtx>;
extern template struct ThreadContexts<ZSTD_CCtx>;

using ThreadDctxLease = ThreadContextLease<ZSTD_DCtx>;
using ThreadCctxLease = ThreadContextLease<ZSTD_CCtx>;

inline std::size_t thread_dctx_creations() { return ThreadDctxLease::creations(); }

}  // namespace qzfastobjects::compress
