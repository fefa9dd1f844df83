#pragma once
// Compression, decompression and the cipher on large inputs let other threads run: holding
// the interpreter lock for seconds would stall every thread of a server. Letting it go is
// sound only when no other thread can tell: the work reads only bytes the call owns or holds
// pinned (shared, immutable), touches no Python object, and runs with no instance borrowed,
// since another thread reaching a borrowed instance would meet a borrow error it never meets
// while the lock is held (body/body_work.hpp does a held body's work outside its instance).
// Small inputs keep the lock: letting it go costs more than they do.

#include <cstddef>
#include <utility>

#include "qzpyobjects/glue/entry.hpp"

namespace qzpyobjects::glue {

inline constexpr std::size_t kHeavyWorkBytes = std::size_t{64} << 10;

// Runs `work` with the interpreter lock released when `work_size` (the larger of what it
// reads and what it makes) reaches kHeavyWorkBytes.
template <class Work>
decltype(auto) heavy_work(std::size_t work_size, Work&& work) {
    if (work_size < kHeavyWorkBytes) return std::forward<Work>(work)();
    WithoutGil released;
    return std::forward<Work>(work)();
}

}  // namespace qzpyobjects::glue
