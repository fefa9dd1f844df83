#pragma once
// msgpack_decode and msgpack_encode: Python values <-> one MessagePack document.

#include "qzpyobjects/glue/python.hpp"

namespace qzpyobjects::msgpack {

extern PyMethodDef msgpack_decode_function;
extern PyMethodDef msgpack_encode_function;

}  // namespace qzpyobjects::msgpack
