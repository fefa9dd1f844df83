#pragma once
// This thread's text buffer for the URL of a request frame being written, reused so that a
// frame costs no allocation for its URL text.

#include <cstddef>
#include <string>

#include "qzfastobjects/common/thread_lease.hpp"

namespace qzfastobjects::message {

// A buffer grown past this by one long URL is let go when the write ends rather than kept
// for the thread's lifetime.
inline constexpr std::size_t kMaxKeptUrlScratch = std::size_t{64} << 10;

// The thread's buffer between writes (common::ThreadLease).
struct ThreadUrlText {
    using Object = std::string;
    static std::string make() { return {}; }
    static bool settle(std::string& text) {
        text.clear();
        if (text.capacity() > kMaxKeptUrlScratch) std::string().swap(text);  // assignment keeps the storage
        return true;
    }
};

// Exclusive use of the thread's buffer for one frame write.
class UrlScratchLease : public common::ThreadLease<ThreadUrlText> {
public:
    std::string& text() { return object(); }
};

// Capacity the thread's buffer keeps between writes (for tests of the bound).
inline std::size_t url_scratch_capacity() {
    const std::string* kept = UrlScratchLease::kept();
    return kept ? kept->capacity() : 0;
}

}  // namespace qzfastobjects::message
