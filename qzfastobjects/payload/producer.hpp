#pragma once
// The feeding side of a streamed body, as a transport drives it: append chunks in body
// order, then end or fail the stream, once. Consumers only ever read what this side has
// published under the state's mutex.

#include <cstdint>
#include <memory>
#include <optional>

#include "qzfastobjects/common/result.hpp"
#include "qzfastobjects/payload/payload.hpp"
#include "qzfastobjects/payload/payload_error.hpp"
#include "qzfastobjects/payload/stream_state.hpp"

namespace qzfastobjects::payload {

using common::Result;

// The shared state as one moment saw it.
struct StateSnapshot {
    std::size_t queued_chunks = 0;
    std::uint64_t buffered = 0;
    bool consumed = false;
    std::uint8_t state = 0;
    bool poisoned = false;
};

class PayloadProducer {
public:
    // An open stream; with `declared_length`, a push beyond it is refused.
    explicit PayloadProducer(std::optional<std::uint64_t> declared_length = std::nullopt);

    // A body that reads this stream (one more reference to the state).
    Payload payload() const { return Payload::stream(state_); }
    const std::shared_ptr<PayloadStreamState>& state() const { return state_; }

    // Appends a chunk (an empty one is ignored). Refused with "payload stream ended before
    // completion" once the stream has ended or failed or is poisoned, and with "payload
    // exceeds declared length" past the declared length: nothing is appended then and the
    // stream fails, so every consumer reports the failure.
    Result<void, PayloadError> push(Bytes chunk);
    // Marks the normal end. Short of the declared length, the stream fails instead and
    // finish answers "payload stream ended before completion".
    Result<void, PayloadError> finish();
    // Marks a failure with `code` (2 and above).
    Result<void, PayloadError> fail(std::uint8_t code = 2);
    // At most one observer: a second is refused with "payload tee observer already attached".
    Result<void, PayloadError> attach_tee(TeeObserver observer);

    StateSnapshot snapshot() const;

private:
    Result<void, PayloadError> close(std::uint8_t code);

    std::shared_ptr<PayloadStreamState> state_;
    std::optional<std::uint64_t> declared_length_;
};

}  // namespace qzfastobjects::payload
