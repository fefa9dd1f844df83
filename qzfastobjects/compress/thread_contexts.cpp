#include "qzfastobjects/compress/thread_contexts.hpp"

#include <zstd.h>

namespace qzfastobjects::compress {

namespace {

// A compression context grows its tables to the largest body and strongest level it has
// served; one grown past this is freed rather than kept for the thread's lifetime.
constexpr std::size_t kKeptCctxBytes = std::size_t{16} << 20;

template <class Context>
struct Kind;

template <>
struct Kind<ZSTD_DCtx> {
    static ZSTD_DCtx* create() { return ZSTD_createDCtx(); }
    static void destroy(ZSTD_DCtx* context) { ZSTD_freeDCtx(context); }
    static bool worth_keeping(const ZSTD_DCtx*) { return true; }
};

template <>
struct Kind<ZSTD_CCtx> {
    static ZSTD_CCtx* create() { return ZSTD_createCCtx(); }
    static void destroy(ZSTD_CCtx* context) { ZSTD_freeCCtx(context); }
    static bool worth_keeping(const ZSTD_CCtx* context) { return ZSTD_sizeof_CCtx(context) <= kKeptCctxBytes; }
};

template <class Context>
struct Cell {
    Context* context = nullptr;
    std::size_t creations = 0;
    ~Cell() { Kind<Context>::destroy(context); }
};

template <class Context>
Cell<Context>& thread_cell() {
    thread_local Cell<Context> cell;
    return cell;
}

}  // namespace

template <class Context>
std::optional<ThreadContextLease<Context>> ThreadContextLease<Context>::take() {
    Cell<Context>& cell = thread_cell<Context>();
    Context* context = cell.context;
    cell.context = nullptr;
    if (context == nullptr) {
        context = Kind<Context>::create();
        if (context == nullptr) return std::nullopt;
        ++cell.creations;
    }
    return ThreadContextLease(context);
}

template <class Context>
ThreadContextLease<Context>::~ThreadContextLease() {
    if (context_ == nullptr) return;
    Cell<Context>& cell = thread_cell<Context>();
    if (cell.context == nullptr && Kind<Context>::worth_keeping(context_)) {
        cell.context = context_;
    } else {
        Kind<Context>::destroy(context_);
    }
}

template <class Context>
std::size_t ThreadContextLease<Context>::creations() {
    return thread_cell<Context>().creations;
}

template class ThreadContextLease<ZSTD_DCtx>;
template class ThreadContextLease<ZSTD_CCtx>;

}  // namespace qzfastobjects::compress
