#pragma once
// The Python value of a body held in memory, as the payload members give it.

#include <type_traits>
#include <variant>

#include "qzfastobjects/body/temp_data_object.hpp"
#include "qzpyobjects/glue/python.hpp"

namespace qzpyobjects::body {

// The kinds of body whose payload reads as bytes the body shares (ITP, FAT, VFSD frames),
// copied out with the lock let go when large: the one list. A copy of such a body costs no
// copy of those bytes, so read_unpacked reads it from a copy with no borrow held, and
// body_payload_to_py reads these kinds, and only these, as shared bytes copied out.
template <class Held>
inline constexpr bool kSharedBytesPayload = std::is_same_v<Held, qzfastobjects::body::Itp> ||
                                            std::is_same_v<Held, qzfastobjects::container::FatManifest> ||
                                            std::is_same_v<Held, qzfastobjects::container::Vfsd>;

inline bool payload_is_shared_bytes(const qzfastobjects::body::TempDataObject& body) {
    return std::visit([](const auto& held) { return kSharedBytesPayload<std::remove_cvref_t<decltype(held)>>; },
                      body.held());
}

// The Python value of an unpacked body: STP and DMP their value, ITP and FAT their payload
// bytes, VFSD a list of frame tuples; None for Empty (and for Raw, which callers unpack first).
// Shared bytes keep the lock while the copy is made if this thread holds an instance
// borrowed (glue::copied_bytes), which a read from a copy avoids.
PyObject* body_payload_to_py(const qzfastobjects::body::TempDataObject& body);

}  // namespace qzpyobjects::body
