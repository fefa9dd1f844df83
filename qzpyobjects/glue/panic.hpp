#pragma once
// Internal faults: a broken invariant inside native code. They travel as a C++ exception
// up to the call's entry, which turns them into PanicException (a BaseException), so the
// interpreter never goes down and `except Exception` does not swallow them.

#include <string>

#include "qzpyobjects/glue/python.hpp"

namespace qzpyobjects::glue {

struct Panic {
    std::string message;
};

// Writes the diagnostic, naming the caller's file and line, to stderr and throws Panic. The
// builtins rather than std::source_location, which the fuzz build's clang lacks.
[[noreturn]] void panic(std::string message, const char* file = __builtin_FILE(), unsigned line = __builtin_LINE());

// The process-wide PanicException type (created on first use); nullptr with an error set
// if it cannot be made.
PyObject* panic_exception_type();

// Sets PanicException(message) as the current exception.
void raise_panic(const std::string& message);

// After a Python call failed: if it failed with PanicException (a nested fault that Python
// code did not catch), report it and continue the same fault.
void resume_panic_if_any();

}  // namespace qzpyobjects::glue
