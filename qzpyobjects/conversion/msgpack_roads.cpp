/*
 * Routes msgpack encoding and decoding to one of two roads, chosen at compile time by kTwoStep:
 * the direct encoder and decoder, or the two-step road through a Value. Encoding answers Encoded,
 * Refused or Failed, and py_to_msgpack and msgpack_to_py fold these into a Result whose error side
 * carries the codec's error with no Python error set. A success holding null means a Python error
 * is set. choose_roads tells the core to keep received values as received or encode them anew, to
 * match the road.
 */
#include "qzpyobjects/conversion/msgpack_roads.hpp"

#include "qzfastobjects/body/value_payload.hpp"
#include "qzfastobjects/serialization/decoder.hpp"
#include "qzfastobjects/serialization/encoder.hpp"
#include "qzfastobjects/serialization/scratch_buffer.hpp"
#include "qzpyobjects/conversion/direct_decoder.hpp"
#include "qzpyobjects/conversion/direct_encoder.hpp"
#include "qzpyobjects/conversion/py_to_value.hpp"
#include "qzpyobjects/conversion/value_to_py.hpp"

namespace qzpyobjects::conversion {
namespace {

namespace ser = qzfastobjects::serialization;
using Outcome = ser::Result<PyObject*, ser::MsgpackError>;

// The two-step road: the object converted whole, then its Value encoded.
Encoding append_two_step(PyObject* object, ser::ScratchBuffer& out, Refusal& refusal) {
    ser::Value value;
    if (!py_to_value(object, 0, value)) return Encoding::Failed;
    // The start is noted so that a refused encoding can be cut back off, and Refused leaves `out`
    // as it was.
    const std::size_t start = out.size();
    if (auto status = ser::encode_value(value, out); !status) {
        out.truncate(start);
        refusal.error = status.error();
        // The converted Value goes to the caller, so a refused payload can be kept without
        // converting the object a second time.
        refusal.value = std::move(value);
        return Encoding::Refused;
    }
    return Encoding::Encoded;
}

Outcome decode_two_step(qzfastobjects::common::ByteSpan data, bool raw_str) {
    auto decoded = ser::decode_value_exact(data, raw_str);
    if (!decoded) return ser::Unexpected(decoded.error());
    return value_to_py(*decoded);
}

// Only Refused becomes the error side; Failed passes through as a success holding null.
Outcome answer(PyObject* encoded, Encoding outcome, const Refusal& refusal) {
    if (outcome == Encoding::Refused) return ser::Unexpected(refusal.error);
    return encoded;  // null with the Python error set when Failed
}

}  // namespace

void choose_roads() {
    using qzfastobjects::body::ReceivedValues;
    qzfastobjects::body::keep_received_values(kTwoStep ? ReceivedValues::EncodedAnew : ReceivedValues::AsReceived);
}

Encoding append_py_msgpack(PyObject* object, ser::ScratchBuffer& out, Refusal& refusal) {
    // if constexpr keeps the unused road out of this build, so the two-step copy never calls the
    // direct encoder.
    if constexpr (kTwoStep) return append_two_step(object, out, refusal);
    return encode_direct_into(object, out, refusal);
}

Outcome py_to_msgpack(PyObject* object) {
    Refusal refusal;
    if constexpr (!kTwoStep) {
        Encoding outcome = Encoding::Failed;
        PyObject* direct = encode_direct(object, outcome, refusal);
        return answer(direct, outcome, refusal);
    }
    ser::ScratchLease lease;
    ser::ScratchBuffer& encoded = lease.buffer();
    const Encoding outcome = append_two_step(object, encoded, refusal);
    // A bytes object is made only from a whole encoding. If PyBytes_FromStringAndSize fails, the
    // answer is also null with a Python error set.
    PyObject* bytes = outcome != Encoding::Encoded ? nullptr
                                                   : PyBytes_FromStringAndSize(reinterpret_cast<const char*>(encoded.data()),
                                                                               static_cast<Py_ssize_t>(encoded.size()));
    return answer(bytes, outcome, refusal);
}

Outcome msgpack_to_py(qzfastobjects::common::ByteSpan data, bool raw_str) {
    if constexpr (kTwoStep) return decode_two_step(data, raw_str);
    return decode_direct(data, raw_str);
}

}  // namespace qzpyobjects::conversion
