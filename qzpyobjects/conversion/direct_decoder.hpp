#pragma once
// msgpack_decode's direct road: the core's decode loop with the Python-object builder, so
// one MessagePack document becomes Python objects without the intermediate Value. Errors
// keep the precedence of the two-step road (decode, then convert): the decoder's first,
// wherever they are, then conversion's.

#include "qzfastobjects/common/bytes.hpp"
#include "qzfastobjects/serialization/errors.hpp"
#include "qzfastobjects/serialization/read_verdict.hpp"
#include "qzpyobjects/glue/python.hpp"

namespace qzpyobjects::conversion {

using qzfastobjects::serialization::ReadVerdict;
using qzfastobjects::serialization::Result;
using qzfastobjects::serialization::Unexpected;

// A new object; or nullptr with a Python error set; or the decoder's error, no Python error set.
Result<PyObject*, qzfastobjects::serialization::MsgpackError> decode_direct(qzfastobjects::common::ByteSpan data,
                                                                           bool raw_str);

// decode_direct (text as text) through the core's form tee, so that the one pass also gives
// the verdict on the bytes: EncoderForm or OtherSpelling with the object, Failed with either
// failure (a Python error set, or the decoder's error and none).
Result<PyObject*, qzfastobjects::serialization::MsgpackError> decode_direct_judged(
    qzfastobjects::common::ByteSpan data, ReadVerdict& verdict);

}  // namespace qzpyobjects::conversion
