#pragma once
// The Python value of a body held in memory, as the payload members give it.

#include "qzfastobjects/body/temp_data_object.hpp"
#include "qzpyobjects/conversion/packed_payload.hpp"
#include "qzpyobjects/glue/python.hpp"

namespace qzpyobjects::body {

// The Python value of an unpacked body: STP and DMP their value, ITP and FAT their payload
// bytes, VFSD a list of frame tuples; None for Empty (and for Raw, which callers unpack first).
// A payload of shared bytes (payload_is_shared_bytes) is copied out with the lock let go: hold
// no instance borrowed while reading one (read_unpacked reads such a body from a copy).
PyObject* body_payload_to_py(const qzfastobjects::body::TempDataObject& body);

// The body's payload reads as bytes it shares (ITP, FAT, VFSD frames), so a copy of the body
// costs no copy of them.
inline bool payload_is_shared_bytes(const qzfastobjects::body::TempDataObject& body) {
    return body.get_if<qzfastobjects::body::Itp>() != nullptr ||
           body.get_if<qzfastobjects::container::FatManifest>() != nullptr ||
           body.get_if<qzfastobjects::container::Vfsd>() != nullptr;
}

}  // namespace qzpyobjects::body
