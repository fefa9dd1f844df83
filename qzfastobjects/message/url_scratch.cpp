#include "qzfastobjects/message/url_scratch.hpp"

#include <utility>

namespace qzfastobjects::message {
namespace {

// Trivially destructible, so it can still be read while the thread's storage is torn down,
// after the cell itself is gone.
thread_local bool scratch_released = false;

struct ScratchCell {
    std::string text;
    ~ScratchCell() { scratch_released = true; }
};

thread_local ScratchCell REQUEST_URL_SCRATCH;

}  // namespace

UrlScratchLease::UrlScratchLease() {
    if (!scratch_released) text_ = std::exchange(REQUEST_URL_SCRATCH.text, std::string{});
    text_.clear();
}

UrlScratchLease::~UrlScratchLease() {
    if (!scratch_released && text_.capacity() <= kMaxKeptUrlScratch) REQUEST_URL_SCRATCH.text = std::move(text_);
}

std::size_t url_scratch_capacity() { return scratch_released ? 0 : REQUEST_URL_SCRATCH.text.capacity(); }

}  // namespace qzfastobjects::message
