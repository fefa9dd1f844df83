#pragma once
// The container fields that have a Python form of their own: the compression 4-tuple, the
// ITP interpretator, VFSD frames. Shared by the container classes, the TempDataObject makers
// and the header function, so each field reads and prints one way everywhere.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "qzfastobjects/compress/compression_info.hpp"
#include "qzfastobjects/container/vfsd.hpp"
#include "qzfastobjects/intype/interpretator.hpp"
#include "qzpyobjects/glue/python.hpp"

namespace qzpyobjects::container {

using qzfastobjects::compress::CompressionInfo;
using qzfastobjects::container::VfsdFrame;
using qzfastobjects::intype::Interpretator;

// compression_info as an argument: None is absent (the binder leaves the default), else a
// tuple of exactly four ints 0..255, (on, use_map, alg, level).
struct CompressionArg {
    std::optional<CompressionInfo> value;
};
bool convert(PyObject* object, CompressionArg& out);

// A new 4-tuple; None for an absent one.
PyObject* compression_to_py(const CompressionInfo& compression);
PyObject* compression_to_py(const std::optional<CompressionInfo>& compression);

// interpreterType: a str names a standard inType exactly or is a custom name; anything else
// must be an unsigned 16-bit int, taken as a standard code unchecked (the ITP writer judges
// it). Empty with the error set.
std::optional<Interpretator> interpretator_from_py(PyObject* object);

// A custom name as str; a standard code as its inType name up to 71, else as the int.
PyObject* interpreter_type_to_py(const Interpretator& interpretator);
PyObject* interpreter_type_to_py(std::optional<std::string_view> custom_name, std::uint16_t code);

// The frames of a VFSD payload argument: an iterable of frames, each an iterable of exactly
// (type, name, abs_id, updated_ns, payload). The first bad frame ends it with its error.
std::optional<std::vector<VfsdFrame>> vfsd_frames_from_py(PyObject* payload);

// A new list of 5-tuples (type, name, abs_id, updated_ns, payload or None). Large payloads
// are copied out with the lock let go: hold no instance borrowed while calling it.
PyObject* vfsd_frames_to_py(const std::vector<VfsdFrame>& frames);

}  // namespace qzpyobjects::container
