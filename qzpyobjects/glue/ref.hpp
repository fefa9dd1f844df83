/*
 * Holds at most one strong reference. steal adopts a reference the caller already owns, and borrow
 * adds one. Copies add one, and moves hand the pointer over, leaving the source null. The
 * destructor drops the reference, null included.
 */
#pragma once
// Owned strong reference: the binding never leaves a reference count to be balanced by hand.

#include <utility>

#include "qzpyobjects/glue/python.hpp"
#include "qzpyobjects/glue/object_layout.hpp"

namespace qzpyobjects::glue {

class Ref {
public:
    Ref() = default;
    static Ref steal(PyObject* object) { return Ref(object); }
    static Ref borrow(PyObject* object) {
        xincref(object);
        return Ref(object);
    }
    Ref(const Ref& other) : object_(other.object_) { xincref(object_); }
    Ref(Ref&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    // Taking `other` by value serves both copy and move assignment. The old pointer leaves with
    // `other` when it is destroyed.
    Ref& operator=(Ref other) noexcept {
        std::swap(object_, other.object_);
        return *this;
    }
    ~Ref() { xdecref(object_); }

    PyObject* get() const { return object_; }
    PyObject* release() { return std::exchange(object_, nullptr); }
    explicit operator bool() const { return object_ != nullptr; }

private:
    explicit Ref(PyObject* object) : object_(object) {}
    PyObject* object_ = nullptr;
};

}  // namespace qzpyobjects::glue
