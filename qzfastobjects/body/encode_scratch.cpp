#include "qzfastobjects/body/encode_scratch.hpp"

#include <utility>

namespace qzfastobjects::body {
namespace {

// A buffer grown past this by one large body is let go rather than kept for the thread's
// lifetime.
constexpr std::size_t kMaxKeptCapacity = std::size_t{1} << 20;

// Trivially destructible, so it can still be read while the thread's storage is torn down,
// after the cell itself is gone.
thread_local bool scratch_released = false;

struct ScratchCell {
    common::Bytes buffer;
    ~ScratchCell() { scratch_released = true; }
};

thread_local ScratchCell BODY_ENCODE_SCRATCH;

}  // namespace

EncodeScratchLease::EncodeScratchLease() {
    if (!scratch_released) buffer_ = std::exchange(BODY_ENCODE_SCRATCH.buffer, common::Bytes{});
    buffer_.clear();
}

EncodeScratchLease::~EncodeScratchLease() {
    if (!scratch_released && buffer_.capacity() <= kMaxKeptCapacity) BODY_ENCODE_SCRATCH.buffer = std::move(buffer_);
}

}  // namespace qzfastobjects::body
