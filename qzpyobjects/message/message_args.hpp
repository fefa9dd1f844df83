#pragma once
// The arguments QZRequest and _QZResponse read the same way: a payload that may be a
// streaming source, a URL, a protocol version; and the header a source's body goes behind.

#include <cstdint>
#include <optional>

#include "qzfastobjects/frame/payload_mode.hpp"
#include "qzfastobjects/url/url.hpp"
#include "qzpyobjects/glue/python.hpp"
#include "qzpyobjects/message/message_state.hpp"

namespace qzpyobjects::message {

// The payload argument is a streaming source when it has an attribute `__aiter__`; its
// size must then not be negative. False with the error set; `out` stays empty for a
// payload that is not a source (left out and None included).
bool probe_stream_source(PyObject* payload, std::optional<std::int64_t> payload_size,
                         std::optional<StreamSource>& out);

// The header a streamed body goes out behind: declared with the size when one was given,
// to the end otherwise.
struct StreamHeaderMode {
    qzfastobjects::frame::PayloadMode mode;
    std::uint64_t declared_length;
};
StreamHeaderMode stream_header_mode(const StreamSource& source);

// A copy of the URL held by a Url (or subtype) argument; anything else: TypeError
// "url must be a Url". Empty with the error set.
std::optional<qzfastobjects::url::Url> extract_url_arg(PyObject* object);

// The version argument of QZRequest.serialize and serializeHeader: an int 0..255.
bool convert_version(PyObject* object, std::uint8_t& out);

}  // namespace qzpyobjects::message
