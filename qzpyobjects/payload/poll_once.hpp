#pragma once
// One poll of a core stream or future per Python call, made with a waker that does nothing:
// nobody is ever woken, because a poll that is not ready is refused rather than awaited.
// (A broken core invariant inside a poll reaches Python through the call's fault trap.)

#include <utility>

#include "qzfastobjects/payload/poll_context.hpp"

namespace qzpyobjects::payload {

inline void noop_wake(void*) {}

// A waker with null data whose waking has no effect.
inline qzfastobjects::payload::PollContext noop_context() {
    return {qzfastobjects::payload::Waker{&noop_wake, nullptr}};
}

// Calls `poll(context)` once with that context.
template <class Poll>
auto poll_once(Poll&& poll) {
    qzfastobjects::payload::PollContext context = noop_context();
    return std::forward<Poll>(poll)(context);
}

}  // namespace qzpyobjects::payload
