#pragma once
// What a poll is given to ask to be polled again. The polls of this area register it
// nowhere and never wake anyone: a caller that gets "pending" polls again by its own means
// (a transport reactor, a timer). The binding passes a waker that does nothing.

namespace qzfastobjects::payload {

struct Waker {
    void (*wake)(void* data) = nullptr;
    void* data = nullptr;
};

struct PollContext {
    Waker waker;
};

}  // namespace qzfastobjects::payload
