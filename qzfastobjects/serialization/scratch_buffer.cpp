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

ScratchBuffer::~ScratchBuffer() { std::free(data_); }

void ScratchBuffer::grow(std::size_t n) {
    constexpr std::size_t kFirstStep = 4096;
    const std::size_t wanted = std::max({size_ + n, capacity_ * 2, kFirstStep});
    auto* moved = static_cast<std::uint8_t*>(std::realloc(data_, wanted));
    if (moved == nullptr) throw std::bad_alloc();  // out of memory is fatal, as everywhere
    data_ = moved;
    capacity_ = wanted;
}

void ScratchBuffer::release() {
    std::free(data_);
    data_ = nullptr;
    capacity_ = 0;
}

// The shared buffer is always left empty by the lease before, so there is nothing to reset.
ScratchLease::ScratchLease() : shared_(!scratch_leased && !scratch_released) {
    buffer_ = shared_ ? &MSGPACK_ENCODE_SCRATCH.buffer : &own_;
    if (shared_) scratch_leased = true;
}

ScratchLease::~ScratchLease() {
    if (!shared_) return;
    buffer_->reset();
    scratch_leased = false;
}

std::size_t thread_scratch_capacity() {
    return scratch_released ? 0 : MSGPACK_ENCODE_SCRATCH.buffer.capacity();
}

}  // namespace qzfastobjects::serialization
