#pragma once
// The bytes object of a container or a frame, written once: the bytes are planned first
// (a large body compressed with the interpreter lock released), then the new object is made
// at its final size and filled in place, so each byte of a body is copied once.

#include <cstddef>
#include <cstdint>

#include "qzpyobjects/glue/errors.hpp"
#include "qzpyobjects/glue/heavy_work.hpp"
#include "qzpyobjects/glue/python.hpp"

namespace qzpyobjects::container {

// `make_plan()` gives a Result of a plan with size() and write_to(std::uint8_t*); `work` is
// the size of the payload it works through. The new object is filled before anyone else can
// see it, so a large copy lets other threads run too.
template <class MakePlan>
PyObject* planned_bytes(std::size_t work, MakePlan&& make_plan) {
    auto plan = glue::heavy_work(work, make_plan);
    if (!plan) return glue::raise(plan.error());
    const std::size_t size = plan->size();
    PyObject* out = PyBytes_FromStringAndSize(nullptr, static_cast<Py_ssize_t>(size));
    if (out == nullptr) return nullptr;
    auto* at = reinterpret_cast<std::uint8_t*>(PyBytes_AsString(out));
    glue::heavy_work(size, [&] { plan->write_to(at); });
    return out;
}

}  // namespace qzpyobjects::container
