#pragma once
// msgpack_decode's fast road: MessagePack read straight into Python objects, without the
// intermediate Value. It answers only for well-formed documents whose objects build without
// error; on anything else it steps aside, and the two-step road (decode, then convert)
// reports the error, so errors keep their precedence: the decoder's first, then conversion's.

#include "qzfastobjects/common/bytes.hpp"
#include "qzpyobjects/glue/python.hpp"

namespace qzpyobjects::conversion {

// A new object, or nullptr with no error set when the document needs the two-step road.
PyObject* decode_direct(qzfastobjects::common::ByteSpan data, bool raw_str);

}  // namespace qzpyobjects::conversion
