#pragma once
// The native value of a QZRequest or _QZResponse: a core message and the opaque streaming
// source the object layer never reads.

#include <optional>

#include "qzpyobjects/payload/payload_classes.hpp"

namespace qzpyobjects::message {

using payload::StreamSource;

// A core message with the streaming source it was built with; with a source the body is
// Empty and the bytes go out through the transport, never through this object.
template <class Core>
struct MessageState {
    Core core;
    std::optional<StreamSource> stream;
};

inline constexpr const char* kStreamingRefusal =
    "streaming payload: send it via the transport (app.request / streaming response); "
    "direct serialize()/serializeHeader()/iter is not supported by the object layer";

// The body of a message's state, for the body work done outside the instance.
inline constexpr auto message_body = [](auto& state) -> auto& { return state.core.body; };

}  // namespace qzpyobjects::message
