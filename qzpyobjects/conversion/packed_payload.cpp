#include "qzpyobjects/conversion/packed_payload.hpp"

#include <cstdint>
#include <cstring>
#include <optional>

#include "qzfastobjects/serialization/scratch_buffer.hpp"
#include "qzfastobjects/serialization/wire_forms.hpp"
#include "qzpyobjects/conversion/direct_decoder.hpp"
#include "qzpyobjects/conversion/msgpack_roads.hpp"
#include "qzpyobjects/conversion/value_to_py.hpp"
#include "qzpyobjects/glue/convert.hpp"
#include "qzpyobjects/glue/errors.hpp"

namespace qzpyobjects::conversion {

using qzfastobjects::body::PackedValue;
using qzfastobjects::common::SharedBytes;

namespace {

// The encoding leaves the thread's buffer in steps, each handed back once copied, so a large
// payload is never held twice whole.
SharedBytes take_encoding(qzfastobjects::serialization::ScratchBuffer& encoded) {
    return SharedBytes::filled(encoded.size(), [&](std::uint8_t* out) { encoded.drain_to(out); });
}

// A bytes payload, often the one large part of a message, goes into the body's allocation in
// one copy, its header written before it exactly as the encoder would write it. Bytes
// longer than a bin header can say are left to the encoder, which refuses them.
std::optional<SharedBytes> packed_bytes(PyObject* object) {
    namespace wire = qzfastobjects::serialization::wire;
    char* data = nullptr;
    Py_ssize_t size = 0;
    if (kTwoStep || !PyBytes_CheckExact(object)) return std::nullopt;
    if (PyBytes_AsStringAndSize(object, &data, &size) != 0) return std::nullopt;
    if (static_cast<std::uint64_t>(size) > UINT32_MAX) return std::nullopt;
    const auto n = static_cast<std::uint32_t>(size);
    return SharedBytes::filled(wire::length_size(wire::kBinForms, n) + n, [&](std::uint8_t* out) {
        std::memcpy(wire::put_length(out, wire::kBinForms, n), data, n);
    });
}

}  // namespace

bool pack_payload(PyObject* object, PackedValue& out) {
    if (std::optional<SharedBytes> bytes = packed_bytes(object)) {
        out = PackedValue::trusted(std::move(*bytes));
        return true;
    }
    qzfastobjects::serialization::ScratchLease lease;
    Refusal refusal;
    switch (append_py_msgpack(object, lease.buffer(), refusal)) {
        case Encoding::Encoded: out = PackedValue::trusted(take_encoding(lease.buffer())); return true;
        // The rare value the encoder refuses still reads back: kept as the Value it converted
        // to, and not offered to the encoder again, which would refuse it as well.
        case Encoding::Refused: out = PackedValue::refused(std::move(refusal.value)); return true;
        case Encoding::Failed: break;
    }
    return false;
}

PyObject* unpack_payload(const PackedValue& payload) {
    if (const auto* refused = payload.refused_value()) return value_to_py(*refused);
    auto decoded = msgpack_to_py(payload.shared(), false);
    return decoded ? *decoded : glue::raise(decoded.error());
}

PyObject* read_received_value(qzfastobjects::common::ByteSpan value, qzfastobjects::serialization::ReadVerdict& verdict) {
    auto decoded = decode_direct_judged(value, verdict);
    if (!decoded) return glue::raise(qzfastobjects::body::bad_msgpack_payload());
    return *decoded;
}

}  // namespace qzpyobjects::conversion
