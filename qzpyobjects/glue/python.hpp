#pragma once
// The one way the binding includes CPython: always the 3.12 stable ABI.

#ifndef Py_LIMITED_API
#error "the binding must be compiled with Py_LIMITED_API=0x030C0000"
#endif
#define PY_SSIZE_T_CLEAN
#include <Python.h>
