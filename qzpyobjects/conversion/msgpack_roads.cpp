#include "qzpyobjects/conversion/msgpack_roads.hpp"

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

ser::Result<bool, ser::MsgpackError> append_two_step(PyObject* object, ser::ScratchBuffer& out) {
    ser::Value value;
    if (!py_to_value(object, 0, value)) return false;
    const std::size_t start = out.size();
    if (auto status = ser::encode_value(value, out); !status) {
        out.truncate(start);
        return ser::Unexpected(status.error());
    }
    return true;
}

Outcome encode_two_step(PyObject* object) {
    ser::ScratchLease lease;
    ser::ScratchBuffer& encoded = lease.buffer();
    auto appended = append_two_step(object, encoded);
    if (!appended) return ser::Unexpected(appended.error());
    if (!*appended) return static_cast<PyObject*>(nullptr);
    return PyBytes_FromStringAndSize(reinterpret_cast<const char*>(encoded.data()),
                                     static_cast<Py_ssize_t>(encoded.size()));
}

Outcome decode_two_step(qzfastobjects::common::ByteSpan data, bool raw_str) {
    auto decoded = ser::decode_value_exact(data, raw_str);
    if (!decoded) return ser::Unexpected(decoded.error());
    return value_to_py(*decoded);
}

}  // namespace

Outcome py_to_msgpack(PyObject* object) {
    if constexpr (!kTwoStep) {
        DirectOutcome outcome;
        PyObject* direct = encode_direct(object, outcome);
        if (outcome != DirectOutcome::StepAside) return direct;
    }
    return encode_two_step(object);
}

ser::Result<bool, ser::MsgpackError> append_py_msgpack(PyObject* object, ser::ScratchBuffer& out) {
    if constexpr (!kTwoStep) {
        const DirectOutcome outcome = encode_direct_into(object, out);
        if (outcome != DirectOutcome::StepAside) return outcome == DirectOutcome::Done;
    }
    return append_two_step(object, out);
}

ser::Result<bool, ser::MsgpackError> MsgpackRun::append(PyObject* object) {
    if (direct_) {
        const DirectOutcome outcome = direct_->append(object);
        if (outcome != DirectOutcome::StepAside) return outcome == DirectOutcome::Done;
    }
    return append_two_step(object, buffer_);
}

bool run_py_msgpack(ser::ScratchBuffer& out, bool (*body)(void*, MsgpackRun&), void* context) {
    if constexpr (kTwoStep) {
        MsgpackRun run(out, nullptr);
        return body(context, run);
    }
    struct Pass {
        bool (*body)(void*, MsgpackRun&);
        void* context;
    } pass{body, context};
    return run_direct(out, [](void* passed, DirectRun& direct) {
        auto* p = static_cast<Pass*>(passed);
        MsgpackRun run(direct.buffer(), &direct);
        return p->body(p->context, run);
    }, &pass);
}

Outcome msgpack_to_py(qzfastobjects::common::ByteSpan data, bool raw_str) {
    if constexpr (kTwoStep) return decode_two_step(data, raw_str);
    return decode_direct(data, raw_str);
}

}  // namespace qzpyobjects::conversion
