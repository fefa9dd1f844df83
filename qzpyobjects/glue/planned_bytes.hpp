#pragma once
// The bytes object of a container or a frame, written once: the bytes are planned first
// (a large body compressed with the interpreter lock released), then the new object is made
// at its final size and filled in place, so each byte of a body is copied once.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "qzfastobjects/common/bytes.hpp"
#include "qzfastobjects/common/result.hpp"
#include "qzfastobjects/common/wire_error.hpp"
#include "qzpyobjects/glue/errors.hpp"
#include "qzpyobjects/glue/heavy_work.hpp"
#include "qzpyobjects/glue/python.hpp"

namespace qzpyobjects::glue {

// `make_plan()` gives a Result of a plan with size() and write_to(std::uint8_t*); `work` is
// the size of the payload it works through. The new object is filled before anyone else can
// see it, so a large copy from an immutable object lets other threads run too. Both steps go
// through heavy_work, which keeps the lock while this thread holds an instance borrowed that
// another thread may reach. Callers that can, do the heavy part beforehand, outside their
// borrow (a compressed body's wire form).
template <class MakePlan>
PyObject* planned_bytes(std::size_t work, MakePlan&& make_plan) {
    auto plan = heavy_work(work, make_plan);
    if (!plan) return raise(plan.error());
    const std::size_t size = plan->size();
    PyObject* out = PyBytes_FromStringAndSize(nullptr, static_cast<Py_ssize_t>(size));
    if (out == nullptr) return nullptr;
    auto* at = reinterpret_cast<std::uint8_t*>(PyBytes_AsString(out));
    heavy_work(size, [&] { plan->write_to(at); });
    return out;
}

// A new bytes object holding a copy of `bytes`, the copy of a large one made as heavy_work
// (with the lock let go unless a borrow keeps it): `bytes` must stay readable and
// unchanged meanwhile (the caller's own, or shared and immutable). The object is filled
// before anyone else can see it.
inline PyObject* copied_bytes(qzfastobjects::common::ByteSpan bytes) {
    struct Copy {
        qzfastobjects::common::ByteSpan bytes;
        std::size_t size() const { return bytes.size(); }
        void write_to(std::uint8_t* at) const {
            if (!bytes.empty()) std::memcpy(at, bytes.data(), bytes.size());
        }
    };
    return planned_bytes(0, [&] { return qzfastobjects::common::Result<Copy, qzfastobjects::common::WireError>(Copy{bytes}); });
}

}  // namespace qzpyobjects::glue
