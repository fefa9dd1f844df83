#include "qzfastobjects/payload/producer.hpp"

#include <utility>

namespace qzfastobjects::payload {

using common::Unexpected;

namespace {

// The failure a producer records for a body that broke its declared length.
constexpr std::uint8_t kFailedShort = 2;

}  // namespace

PayloadProducer::PayloadProducer(std::optional<std::uint64_t> declared_length)
    : state_(std::make_shared<PayloadStreamState>()), declared_length_(declared_length) {}

// A fault inside (the observer throwing, memory running out) poisons the state on its way
// out of the lock and is reported here as the end of the stream.
Result<void, PayloadError> PayloadProducer::push(Bytes chunk) try {
    if (chunk.empty()) return {};
    auto shared = std::make_shared<const Bytes>(std::move(chunk));
    StateLock lock(*state_);
    StreamFields& fields = lock.fields();
    if (lock.poisoned() || fields.state != 0) return Unexpected(PayloadError::stream_ended());
    if (declared_length_ && shared->size() > *declared_length_ - fields.pushed) {
        // The body can no longer be the one announced: no consumer may take it as whole.
        fields.state = kFailedShort;
        return Unexpected(PayloadError::exceeds_declared());
    }
    if (fields.tee) fields.tee(*shared);
    fields.pushed += shared->size();
    fields.buffered += shared->size();
    fields.queue.push_back(std::move(shared));
    return {};
} catch (...) {
    return Unexpected(PayloadError::stream_ended());
}

Result<void, PayloadError> PayloadProducer::finish() { return close(static_cast<std::uint8_t>(SourceState::Ended)); }

Result<void, PayloadError> PayloadProducer::fail(std::uint8_t code) { return close(code < 2 ? 2 : code); }

// A body that stops short of its declared length is cut, not finished: ending it normally
// would let every consumer take the cut body as whole.
Result<void, PayloadError> PayloadProducer::close(std::uint8_t code) {
    StateLock lock(*state_);
    StreamFields& fields = lock.fields();
    if (lock.poisoned() || fields.state != 0) return Unexpected(PayloadError::stream_ended());
    const bool short_end = !is_failed(code) && declared_length_ && fields.pushed < *declared_length_;
    fields.state = short_end ? kFailedShort : code;
    if (short_end) return Unexpected(PayloadError::stream_ended());
    return {};
}

Result<void, PayloadError> PayloadProducer::attach_tee(TeeObserver observer) {
    StateLock lock(*state_);
    if (lock.poisoned()) return Unexpected(PayloadError::stream_ended());
    if (lock.fields().tee) return Unexpected(PayloadError::tee_attached());
    lock.fields().tee = std::move(observer);
    return {};
}

StateSnapshot PayloadProducer::snapshot() const {
    StateLock lock(*state_);
    const StreamFields& fields = lock.fields();
    return {fields.queue.size(), fields.buffered, fields.consumed, fields.state, lock.poisoned()};
}

}  // namespace qzfastobjects::payload
