#include "qzpyobjects/conversion/direct_decoder.hpp"

#include "qzfastobjects/serialization/decode_loop.hpp"
#include "qzpyobjects/conversion/py_object_builder.hpp"

namespace qzpyobjects::conversion {

namespace ser = qzfastobjects::serialization;

Result<PyObject*, ser::MsgpackError> decode_direct(qzfastobjects::common::ByteSpan data, bool raw_str) {
    ser::DecodeLoop<PyObjectBuilder> loop(data.data(), data.size(), 0, raw_str);
    auto decoded = loop.run();
    if (decoded) {
        if (loop.position() == data.size()) return decoded->release();
        return Unexpected(ser::MsgpackError::ExtraBytes);
    }
    if (!loop.stopped_by_builder()) return Unexpected(decoded.error());
    // Python refused an object. The decoder's errors come first, wherever in the document
    // they are, as they do when the whole document is decoded before it is converted.
    auto checked = ser::check_value_exact(data, raw_str);
    if (checked) return static_cast<PyObject*>(nullptr);
    PyErr_Clear();
    return Unexpected(checked.error());
}

}  // namespace qzpyobjects::conversion
