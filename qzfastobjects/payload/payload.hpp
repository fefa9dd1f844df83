#pragma once
// The body a request or response holds: whole in memory (Eager, a TempDataObject), or a
// stream whose bytes arrive later through a PayloadStreamState shared with its producer.

#include <memory>
#include <optional>
#include <variant>

#include "qzfastobjects/body/temp_data_object.hpp"
#include "qzfastobjects/common/result.hpp"
#include "qzfastobjects/common/wire_error.hpp"
#include "qzfastobjects/payload/stream_state.hpp"

namespace qzfastobjects::payload {

using body::TempDataObject;
using common::Result;
using common::WireError;

class Payload {
public:
    Payload() = default;  // an Eager Empty body
    Payload(TempDataObject body) : held_(std::move(body)) {}
    static Payload stream(std::shared_ptr<PayloadStreamState> state) { return Payload(std::move(state)); }

    // A copy shares an Eager body's bytes (they are immutable) and a stream's state.
    Payload clone() const { return *this; }

    bool is_stream() const { return std::holds_alternative<Shared>(held_); }
    const TempDataObject* eager() const { return std::get_if<TempDataObject>(&held_); }
    // The shared state of a stream body; null for an Eager one.
    const std::shared_ptr<PayloadStreamState>* stream_state() const { return std::get_if<Shared>(&held_); }

    // Gathers a stream that has ended and that no consumer has claimed into an Eager body:
    // Raw with the joined bytes, or Empty when none came. Leaves the payload unchanged when
    // the stream is still open, has failed or been claimed, or its state is poisoned.
    void take_stream_bytes();

    // The body as a TempDataObject: a stream still running reads as Empty.
    TempDataObject into_tdo() &&;

    // Unpacks an Eager body in place (TempDataObject::unpack_in_place) and lends it: null for
    // Empty and for a stream still running; the container decoder's error otherwise (the body
    // then stays Raw).
    Result<const TempDataObject*, WireError> unpacked();
    // TempDataObject::commit_unpacked on an Eager body; a stream is left as it is.
    void commit_unpacked(const TempDataObject& before, TempDataObject unpacked);

private:
    using Shared = std::shared_ptr<PayloadStreamState>;
    explicit Payload(Shared state) : held_(std::move(state)) {}

    std::variant<TempDataObject, Shared> held_;
};

// The length of the body's wire bytes: a payload stored as is is measured, not copied; a
// compressed one is compressed (once: the body keeps its wire form). None for an Empty body; the encoder's error for a body that cannot be written. A stream: Invalid
// "stream payload must be sent via serialize_header + streaming, not serialize()".
Result<std::optional<std::size_t>, WireError> wire_payload_size(const Payload& payload);

}  // namespace qzfastobjects::payload
