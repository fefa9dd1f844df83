#pragma once
// msgpack_encode and msgpack_decode between Python objects and one MessagePack document.
// Both take the direct road (no intermediate Value) unless the module is built with
// QZ_MSGPACK_TWO_STEP, which takes the two-step road through the core Value instead
// (py_to_value then encode_value; decode_value_exact then value_to_py). The two must give
// the same bytes, objects and errors; that build exists so tests can hold them to it.

#include "qzfastobjects/common/bytes.hpp"
#include "qzfastobjects/serialization/errors.hpp"
#include "qzfastobjects/serialization/scratch_buffer.hpp"
#include "qzpyobjects/glue/python.hpp"

namespace qzpyobjects::conversion {

// Each gives a new object; or nullptr with a Python error set; or a codec error, with no
// Python error set, for the caller to raise.
qzfastobjects::serialization::Result<PyObject*, qzfastobjects::serialization::MsgpackError> py_to_msgpack(
    PyObject* object);
qzfastobjects::serialization::Result<PyObject*, qzfastobjects::serialization::MsgpackError> msgpack_to_py(
    qzfastobjects::common::ByteSpan data, bool raw_str);

// py_to_msgpack appending to `out` instead of making a bytes object, for encodings that
// become part of a larger output. True when appended; false with a Python error set; or the
// codec error, no Python error set. On failure `out` is left as it was.
qzfastobjects::serialization::Result<bool, qzfastobjects::serialization::MsgpackError> append_py_msgpack(
    PyObject* object, qzfastobjects::serialization::ScratchBuffer& out);

}  // namespace qzpyobjects::conversion
