#pragma once
// Compression, decompression and the cipher on large inputs let other threads run: holding
// the interpreter lock for seconds would stall every thread of a server. The work must read
// only bytes the call owns or holds pinned and touch no Python object; the instance's borrow
// flag stays taken, so another thread that reaches the same object meets the borrow error as
// it would during any call. Small inputs keep the lock: letting it go costs more than them.

#include <cstddef>
#include <utility>

#include "qzpyobjects/glue/entry.hpp"

namespace qzpyobjects::glue {

inline constexpr std::size_t kHeavyWorkBytes = std::size_t{64} << 10;

// Runs `work` with the interpreter lock released when `input_size` reaches kHeavyWorkBytes.
template <class Work>
decltype(auto) heavy_work(std::size_t input_size, Work&& work) {
    if (input_size < kHeavyWorkBytes) return std::forward<Work>(work)();
    WithoutGil released;
    return std::forward<Work>(work)();
}

}  // namespace qzpyobjects::glue
