#pragma once
// The results QZRequest and _QZResponse build the same way: a body's payload, a header
// probe's tuple, a whole frame.

#include <cstddef>
#include <cstdint>

#include "qzfastobjects/body/temp_data_object.hpp"
#include "qzfastobjects/frame/payload_mode.hpp"
#include "qzpyobjects/body/body_payload.hpp"
#include "qzpyobjects/glue/planned_bytes.hpp"
#include "qzpyobjects/glue/python.hpp"

namespace qzpyobjects::message {

// The Python value of an unpacked body: STP and DMP their value, ITP and FAT their payload
// bytes, VFSD a list of frame tuples; null (no body) gives None.
PyObject* payload_to_py(const qzfastobjects::body::TempDataObject* body);

// (message, payload_offset, payload_length) of try_deserialize_header: the length is 0
// without a body, None for a body to the end, else the declared length. Takes `message`.
PyObject* header_probe_result(PyObject* message, std::size_t payload_offset, qzfastobjects::frame::PayloadMode mode,
                              std::uint64_t declared_length);

// The whole frame of a request or response, borrowed by the caller, as a new bytes object,
// planned and then written once into it; the frame's error as ValueError. A compressed body's
// wire form is made beforehand (prepare_wire_outside).
template <class Core>
PyObject* frame_bytes(const Core& core) {
    return glue::planned_bytes(0, [&] { return core.frame_plan(); });
}
}  // namespace qzpyobjects::message
