#pragma once
// The payload of an STP or DMP body between Python and its packed MessagePack bytes: a
// Python value is encoded once, straight into the bytes the body keeps, and read back
// straight from them; no Value is built on either way.

#include "qzfastobjects/body/value_payload.hpp"
#include "qzpyobjects/glue/python.hpp"

namespace qzpyobjects::conversion {

// False with the conversion's Python error set. A value the encoder refuses (nesting one
// level too deep for it, say) is still a payload: kept refused, it fails where it is
// written, as "bad msgpack payload".
bool pack_payload(PyObject* object, qzfastobjects::body::PackedValue& out);

// How a value unpacked with ValueCheck::ByDecoder turned out when read: byte for byte what
// the encoder writes, valid in another spelling (to be encoded anew before it is kept), or
// refused by the decoder ("bad msgpack payload").
enum class ReadForm { EncoderForm, OtherForm, Bad };

// A new Python object of the payload: text stays text, the byte-string extension codes read
// as bytes. Null with a Python error set; or, when `form` is given (a value unpacked with
// ValueCheck::ByDecoder, checked here in the same pass), what it turned out to be, and null
// with no Python error set when it is Bad.
PyObject* unpack_payload(const qzfastobjects::body::PackedValue& payload, ReadForm* form = nullptr);

}  // namespace qzpyobjects::conversion
