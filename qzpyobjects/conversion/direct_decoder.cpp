#include "qzpyobjects/conversion/direct_decoder.hpp"

#include "qzfastobjects/serialization/check_builders.hpp"
#include "qzfastobjects/serialization/decode_loop.hpp"
#include "qzfastobjects/serialization/decoder.hpp"
#include "qzpyobjects/conversion/py_object_builder.hpp"

namespace qzpyobjects::conversion {

namespace ser = qzfastobjects::serialization;

namespace {

// One pass's result as decode_direct gives it.
Result<PyObject*, ser::MsgpackError> finish(ser::Result<OwnedSlot, ser::MsgpackError> decoded,
                                            bool stopped_by_builder, qzfastobjects::common::ByteSpan data,
                                            bool raw_str) {
    if (decoded) return decoded->release();
    if (!stopped_by_builder) return Unexpected(decoded.error());
    // Python refused an object. The decoder's errors come first, wherever in the document
    // they are, as they do when the whole document is decoded before it is converted.
    auto checked = ser::check_value_exact(data, raw_str);
    if (checked) return static_cast<PyObject*>(nullptr);
    PyErr_Clear();
    return Unexpected(checked.error());
}

}  // namespace

Result<PyObject*, ser::MsgpackError> decode_direct(qzfastobjects::common::ByteSpan data, bool raw_str) {
    ser::DecodeLoop<PyObjectBuilder> loop(data.data(), data.size(), 0, raw_str);
    auto decoded = loop.run();
    if (decoded && loop.position() != data.size()) decoded = Unexpected(ser::MsgpackError::ExtraBytes);
    return finish(std::move(decoded), loop.stopped_by_builder(), data, raw_str);
}

Result<PyObject*, ser::MsgpackError> decode_direct_judged(qzfastobjects::common::ByteSpan data, ReadVerdict& verdict) {
    ser::TeeRead<PyObjectBuilder> read = ser::read_telling_form<PyObjectBuilder>(data);
    verdict = read.verdict;
    return finish(std::move(read.item), read.stopped_by_builder, data, false);
}

}  // namespace qzpyobjects::conversion
