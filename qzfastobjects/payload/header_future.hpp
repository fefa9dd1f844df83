#pragma once
// Resolving a body's container header as soon as enough of it is there, without taking any
// bytes: a stream stays whole for the consumer that reads it afterwards.

#include <cstdint>
#include <memory>
#include <optional>
#include <variant>

#include "qzfastobjects/common/result.hpp"
#include "qzfastobjects/common/wire_error.hpp"
#include "qzfastobjects/compress/compression_info.hpp"
#include "qzfastobjects/payload/payload.hpp"
#include "qzfastobjects/payload/payload_error.hpp"
#include "qzfastobjects/payload/poll_context.hpp"

namespace qzfastobjects::payload {

struct ContainerInfo {
    std::uint16_t type_code = 0;
    std::uint64_t version = 0;     // interpretatorVersion for ITP
    std::uint64_t header_len = 0;  // offset of the first payload byte
    compress::CompressionInfo compression;
    friend bool operator==(const ContainerInfo&, const ContainerInfo&) = default;
};

// A header, or why there is none: the body's WireError (as PayloadError::Wire), or
// PayloadError::AlreadyConsumed once a chunk stream has begun taking the body's bytes.
using HeaderResult = Result<ContainerInfo, PayloadError>;
// None while more bytes are needed and the stream is still open.
using HeaderPoll = std::optional<HeaderResult>;

class PayloadHeaderFuture {
public:
    // In memory: resolved at once. A stream: probed anew on every poll, never completed.
    explicit PayloadHeaderFuture(Result<ContainerInfo, WireError> resolved) : held_(std::move(resolved)) {}
    explicit PayloadHeaderFuture(std::shared_ptr<PayloadStreamState> state) : held_(std::move(state)) {}

    // A resolved future answers once; polling it again is an InternalFault. A stream:
    // Invalid "payload state mutex poisoned"; AlreadyConsumed once a chunk stream has
    // removed bytes from the queue (its front is no longer the header); else the header
    // from the first 65536 queued bytes, Truncated once the source has ended or failed
    // without them, or pending.
    HeaderPoll poll(PollContext& context);

private:
    struct Completed {};
    std::variant<Result<ContainerInfo, WireError>, std::shared_ptr<PayloadStreamState>, Completed> held_;
};

// Empty body: Invalid "empty payload has no container header"; fewer than 2 bytes:
// Truncated; else the header or its error.
PayloadHeaderFuture probe_container_info(const Payload& payload);

}  // namespace qzfastobjects::payload
