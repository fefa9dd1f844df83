#pragma once
// One poll of a core stream or future per Python call, made with a waker that does nothing:
// nobody is ever woken, because a poll that is not ready is refused rather than awaited.

#include <utility>

#include "qzfastobjects/payload/internal_fault.hpp"
#include "qzfastobjects/payload/poll_context.hpp"
#include "qzpyobjects/glue/panic.hpp"

namespace qzpyobjects::payload {

inline void noop_wake(void*) {}

// NoopWaker: null data, and waking it has no effect.
inline qzfastobjects::payload::PollContext noop_context() {
    return {qzfastobjects::payload::Waker{&noop_wake, nullptr}};
}

// Calls `poll(context)` once; a broken core invariant becomes the internal fault with the
// core's own text.
template <class Poll>
auto poll_once(Poll&& poll) {
    qzfastobjects::payload::PollContext context = noop_context();
    try {
        return std::forward<Poll>(poll)(context);
    } catch (const qzfastobjects::payload::InternalFault& fault) {
        glue::panic(fault.what());
    }
}

}  // namespace qzpyobjects::payload
