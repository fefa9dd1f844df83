#pragma once
// The state a streamed body shares between its producer (the transport that feeds it) and
// its consumers: a queue of immutable chunks, their byte count, who has claimed the body,
// and whether more may come. One mutex guards all of it.
//
// A holder that faults while holding the mutex poisons it: the StateLock guard notices the
// unwinding and sets a flag that every later holder sees, since the state may have been
// left half-changed.

#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>

#include "qzfastobjects/common/bytes.hpp"

namespace qzfastobjects::payload {

using common::ByteSpan;
using common::Bytes;

// One piece of a body as the producer appended it; never changed afterwards, so consumers
// pass it along without copying.
using Chunk = std::shared_ptr<const Bytes>;

enum class SourceState : std::uint8_t { Open = 0, Ended = 1 };  // 2 and above: failed

inline bool is_failed(std::uint8_t state) { return state >= 2; }

// Called under the mutex with every chunk the producer appends (a transport mirroring the
// body elsewhere). A throwing observer poisons the state.
using TeeObserver = std::function<void(ByteSpan)>;

struct StreamFields {
    std::deque<Chunk> queue;      // appended by the producer, removed by a consumer
    std::uint64_t buffered = 0;   // bytes in queue
    bool consumed = false;        // a consumer has claimed the body, for good
    bool taken = false;           // a chunk stream has removed bytes: the front is mid-body now
    std::uint8_t state = 0;       // SourceState, or 2 and above once failed
    // The producer's own fields.
    TeeObserver tee;
    std::uint64_t pushed = 0;
};

class PayloadStreamState {
public:
    PayloadStreamState() = default;
    PayloadStreamState(const PayloadStreamState&) = delete;
    PayloadStreamState& operator=(const PayloadStreamState&) = delete;

private:
    friend class StateLock;
    std::mutex mutex_;
    bool poisoned_ = false;
    StreamFields fields_;
};

// Holds the state's mutex for one scope.
class StateLock {
public:
    explicit StateLock(PayloadStreamState& state)
        : state_(state), lock_(state.mutex_), unwinding_(std::uncaught_exceptions()) {}
    ~StateLock() {
        if (std::uncaught_exceptions() > unwinding_) state_.poisoned_ = true;
    }
    StateLock(const StateLock&) = delete;
    StateLock& operator=(const StateLock&) = delete;

    bool poisoned() const { return state_.poisoned_; }
    StreamFields& fields() { return state_.fields_; }

private:
    PayloadStreamState& state_;
    std::lock_guard<std::mutex> lock_;
    int unwinding_;
};

}  // namespace qzfastobjects::payload
