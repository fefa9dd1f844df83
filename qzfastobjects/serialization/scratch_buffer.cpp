#include "qzfastobjects/serialization/scratch_buffer.hpp"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace qzfastobjects::serialization {
namespace {

// Trivially destructible, so they can still be read while the thread's storage is torn
// down, after the buffer itself is gone.
thread_local bool scratch_released = false;
thread_local bool scratch_leased = false;

struct ScratchCell {
    ScratchBuffer buffer;
    ~ScratchCell() { scratch_released = true; }
};

thread_local ScratchCell MSGPACK_ENCODE_SCRATCH;

}  // namespace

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
    while (left > kKeptCapacity) {
        const std::size_t piece = std::min(kDrainStep, left - kKeptCapacity);
        left -= piece;
        std::memcpy(destination + left, begin_ + left, piece);
        shrink_to(left);
    }
    if (left != 0) std::memcpy(destination, begin_, left);
    at_ = begin_;
}

// The shared buffer is always left empty by the lease before, so there is nothing to reset.
ScratchLease::ScratchLease() : buffer_(&own_), leased_(nullptr) {
    if (scratch_leased || scratch_released) return;
    scratch_leased = true;
    leased_ = &scratch_leased;
    buffer_ = &MSGPACK_ENCODE_SCRATCH.buffer;
}

// Through the saved address: the thread's storage is looked up once per lease.
ScratchLease::~ScratchLease() {
    if (!leased_) return;
    buffer_->reset();
    *leased_ = false;
}

std::size_t thread_scratch_capacity() {
    return scratch_released ? 0 : MSGPACK_ENCODE_SCRATCH.buffer.capacity();
}

}  // namespace qzfastobjects::serialization
