#include "qzfastobjects/serialization/scratch_buffer.hpp"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace qzfastobjects::serialization {

ScratchBuffer::~ScratchBuffer() { std::free(begin_); }

void ScratchBuffer::grow(std::size_t n) {
    constexpr std::size_t kFirstStep = 4096;
    const std::size_t used = size();
    const std::size_t wanted = std::max({used + n, capacity() * 2, kFirstStep});
    auto* moved = static_cast<std::uint8_t*>(std::realloc(begin_, wanted));
    if (moved == nullptr) throw std::bad_alloc();  // out of memory is fatal, as everywhere
    begin_ = moved;
    at_ = moved + used;
    end_ = moved + wanted;
}

void ScratchBuffer::release() {
    std::free(begin_);
    begin_ = at_ = end_ = nullptr;
}

// Shrinking a large block in place returns its tail pages to the system; should the
// allocator refuse, the block simply stays as it was.
void ScratchBuffer::shrink_to(std::size_t n) {
    auto* kept = static_cast<std::uint8_t*>(std::realloc(begin_, n));
    if (kept == nullptr) return;
    begin_ = kept;
    at_ = end_ = kept + n;
}

void ScratchBuffer::drain_to(std::uint8_t* destination) {
    std::size_t left = size();
    if (left <= kWholeDrain) {
        if (left != 0) std::memcpy(destination, begin_, left);
        reset();
        return;
    }
    while (left > kKeptCapacity) {
        const std::size_t piece = std::min(kDrainStep, left - kKeptCapacity);
        left -= piece;
        std::memcpy(destination + left, begin_ + left, piece);
        shrink_to(left);
    }
    if (left != 0) std::memcpy(destination, begin_, left);
    at_ = begin_;
}

std::size_t thread_scratch_capacity() {
    const ScratchBuffer* kept = ScratchLease::kept();
    return kept ? kept->capacity() : 0;
}

}  // namespace qzfastobjects::serialization
