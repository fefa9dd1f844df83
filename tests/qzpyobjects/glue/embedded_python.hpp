#pragma once
// The glue's C++ tests run inside an embedded interpreter, started once for the binary. The
// main thread holds the interpreter lock throughout, as a thread that calls into the module
// does; "inside the module" is what glue::EntryScope marks.

#include <gtest/gtest.h>

#include "qzpyobjects/glue/python.hpp"

namespace qzpyobjects::glue::testing {

class EmbeddedPython : public ::testing::Environment {
public:
    void SetUp() override {
        if (!Py_IsInitialized()) Py_InitializeEx(0);
    }
};

inline ::testing::Environment* const kEmbeddedPython =
    ::testing::AddGlobalTestEnvironment(new EmbeddedPython);

}  // namespace qzpyobjects::glue::testing
