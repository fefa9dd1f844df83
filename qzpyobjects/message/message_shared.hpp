#pragma once
// What QZRequest and _QZResponse share: the native value of an instance (a core message and
// the opaque streaming source the object layer never reads), the conversions of their
// arguments, and the results both classes build the same way.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "qzfastobjects/body/temp_data_object.hpp"
#include "qzfastobjects/frame/payload_mode.hpp"
#include "qzfastobjects/payload/payload.hpp"
#include "qzfastobjects/url/url.hpp"
#include "qzpyobjects/glue/planned_bytes.hpp"
#include "qzpyobjects/glue/python.hpp"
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

// The payload argument is a streaming source when it has an attribute `__aiter__`; its
// size must then not be negative. False with the error set; `out` stays empty for a
// payload that is not a source (left out and None included).
bool probe_stream_source(PyObject* payload, std::optional<std::int64_t> payload_size,
                         std::optional<StreamSource>& out);

// The Python value of an unpacked body: STP and DMP their value, ITP and FAT their payload
// bytes, VFSD a list of frame tuples; null (no body) gives None.
PyObject* payload_to_py(const qzfastobjects::body::TempDataObject* body);

// A copy of the URL held by a Url (or subtype) argument; anything else: TypeError
// "url must be a Url". Empty with the error set.
std::optional<qzfastobjects::url::Url> extract_url_arg(PyObject* object);

// (message, payload_offset, payload_length) of try_deserialize_header: the length is 0
// without a body, None for a body to the end, else the declared length. Takes `message`.
PyObject* header_probe_result(PyObject* message, std::size_t payload_offset, qzfastobjects::frame::PayloadMode mode,
                              std::uint64_t declared_length);

// The header a streamed body goes out behind: declared with the size when one was given,
// to the end otherwise.
struct StreamHeaderMode {
    qzfastobjects::frame::PayloadMode mode;
    std::uint64_t declared_length;
};
StreamHeaderMode stream_header_mode(const StreamSource& source);

// The whole frame of a request or response, borrowed by the caller, as a new bytes object,
// planned and then written once into it; the frame's error as ValueError. A compressed body's
// wire form is made beforehand (prepare_wire_outside).
template <class Core>
PyObject* frame_bytes(const Core& core) {
    return glue::planned_bytes(0, [&] { return core.frame_plan(); }, glue::Borrowed::Yes);
}

// The body of a message's state, for the body work done outside the instance.
inline constexpr auto message_body = [](auto& state) -> auto& { return state.core.body; };

// The version argument of QZRequest.serialize and serializeHeader: an int 0..255.
bool convert_version(PyObject* object, std::uint8_t& out);

}  // namespace qzpyobjects::message
