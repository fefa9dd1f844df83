#pragma once
// REQUEST_URL_SCRATCH: this thread's text buffer for the URL of a request frame being
// written, reused so that a frame costs no allocation for its URL text.

#include <cstddef>
#include <string>

namespace qzfastobjects::message {

// A buffer grown past this by one long URL is let go when the write ends rather than kept
// for the thread's lifetime.
inline constexpr std::size_t kMaxKeptUrlScratch = std::size_t{64} << 10;

// Exclusive use of the thread's buffer for one frame write, empty when taken and handed
// back when the lease ends (error paths included). A nested lease, which no frame writer
// takes, gets a buffer of its own rather than share one mid-write.
class UrlScratchLease {
public:
    UrlScratchLease();
    ~UrlScratchLease();
    UrlScratchLease(const UrlScratchLease&) = delete;
    UrlScratchLease& operator=(const UrlScratchLease&) = delete;

    std::string& text() { return text_; }

private:
    std::string text_;
};

// Capacity the thread's buffer keeps between writes (for tests of the bound).
std::size_t url_scratch_capacity();

}  // namespace qzfastobjects::message
