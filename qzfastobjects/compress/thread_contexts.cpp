#include "qzfastobjects/compress/thread_contexts.hpp"

#include <zstd.h>

namespace qzfastobjects::compress {

namespace {

// A compression context grows its tables to the largest body and strongest level it has
// served; one grown past this is freed rather than kept for the thread's lifetime.
constexpr std::size_t kKeptCctxBytes = std::size_t{16} << 20;

ZSTD_DCtx* create(ZSTD_DCtx*) { return ZSTD_createDCtx(); }
ZSTD_CCtx* create(ZSTD_CCtx*) { return ZSTD_createCCtx(); }
void destroy(ZSTD_DCtx* context) { ZSTD_freeDCtx(context); }
void destroy(ZSTD_CCtx* context) { ZSTD_freeCCtx(context); }
// Every user sets what it needs on a context before each use.
bool worth_keeping(const ZSTD_DCtx*) { return true; }
bool worth_keeping(const ZSTD_CCtx* context) { return ZSTD_sizeof_CCtx(context) <= kKeptCctxBytes; }

}  // namespace

template <class Context>
void ThreadContexts<Context>::Free::operator()(Context* context) const {
    destroy(context);
}

template <class Context>
auto ThreadContexts<Context>::make() -> Object {
    return Object(create(static_cast<Context*>(nullptr)));
}

template <class Context>
bool ThreadContexts<Context>::settle(Object& context) {
    return context != nullptr && worth_keeping(context.get());
}

template struct ThreadContexts<ZSTD_DCtx>;
template struct ThreadContexts<ZSTD_CCtx>;

}  // namespace qzfastobjects::compress
