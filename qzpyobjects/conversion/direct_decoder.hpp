#pragma once
// msgpack_decode's direct road: the core's decode loop with the Python-object builder, so
// one MessagePack document becomes Python objects without the intermediate Value. Errors
// keep the precedence of the two-step road (decode, then convert): the decoder's first,
// wherever they are, then conversion's.

#include "qzfastobjects/common/bytes.hpp"
#include "qzfastobjects/serialization/errors.hpp"
#include "qzpyobjects/glue/python.hpp"

namespace qzpyobjects::conversion {

using qzfastobjects::serialization::Result;
using qzfastobjects::serialization::Unexpected;

// A new object; or nullptr with a Python error set; or the decoder's error, no Python error set.
Result<PyObject*, qzfastobjects::serialization::MsgpackError> decode_direct(qzfastobjects::common::ByteSpan data,
                                                                           bool raw_str);

// decode_direct (text as text) telling in the same pass whether `data` is byte for byte what
// the encoder writes for the value (`encoder_form`, false on any failure), so a reader of
// received bytes need not check them in a pass of their own.
Result<PyObject*, qzfastobjects::serialization::MsgpackError> decode_direct_telling_form(
    qzfastobjects::common::ByteSpan data, bool& encoder_form);

}  // namespace qzpyobjects::conversion
