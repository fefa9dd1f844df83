#pragma once
// Compression, decompression and the cipher on large inputs let other threads run: holding
// the interpreter lock for seconds would stall every thread of a server. Letting it go is
// sound only when no other thread can tell:
//  - the work reads only bytes the call owns or holds pinned (shared, immutable) and touches
//    no Python object: the caller's part;
//  - this thread holds borrowed no instance that another thread may reach, since that thread
//    would meet a borrow error it never meets while the lock is held: heavy_work's own check
//    (HeldBorrows), which keeps the lock while one is held. A thread-bound instance does not
//    count: another thread cannot use it without a fault of its own, borrowed or not, so a
//    chunk stream decodes with the lock let go while its own instance stays borrowed.
// Work on what a shared instance holds is done outside its borrow, on a copy that shares the
// bytes (body/body_work.hpp), so that it still lets the lock go.
// Small inputs keep the lock: letting it go costs more than they do.

#include <cstddef>
#include <utility>

#include "qzpyobjects/glue/class_glue.hpp"
#include "qzpyobjects/glue/entry.hpp"

namespace qzpyobjects::glue {

inline constexpr std::size_t kHeavyWorkBytes = std::size_t{64} << 10;

// Runs `work` with the interpreter lock released when `work_size` (the larger of what it
// reads and what it makes) reaches kHeavyWorkBytes and this thread holds no borrow that
// HeldBorrows counts; else with the lock held.
template <class Work>
decltype(auto) heavy_work(std::size_t work_size, Work&& work) {
    if (work_size < kHeavyWorkBytes || HeldBorrows::any()) return std::forward<Work>(work)();
    WithoutGil released;
    return std::forward<Work>(work)();
}

}  // namespace qzpyobjects::glue
