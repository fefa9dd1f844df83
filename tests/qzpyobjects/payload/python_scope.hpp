#pragma once
// Python code run against native objects inside the embedded interpreter: a scope of
// globals that the test binds objects into, then runs statements in, several times over
// (so a test can change a core stream between two steps of the Python side). A Python
// failure fails the test with its traceback.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "qzpyobjects/glue/entry.hpp"
#include "qzpyobjects/glue/panic.hpp"
#include "qzpyobjects/glue/python.hpp"
#include "qzpyobjects/glue/ref.hpp"
#include "tests/qzpyobjects/glue/embedded_python.hpp"

namespace qzpyobjects::payload::testing {

using glue::Ref;

// Helpers every scope starts with. `PanicException` is the module's internal-fault type.
inline constexpr std::string_view kPrelude = R"py(
import asyncio, re, sys, threading

def step(awaitable):
    """What `await awaitable` gives, driven by hand: ('value', v) or ('end', None)."""
    try:
        awaitable.__await__().__next__()
    except StopIteration as stop:
        return ("value", stop.value)
    except StopAsyncIteration:
        return ("end", None)
    raise AssertionError("the awaitable did not complete at once")

def drain(chunks):
    """Every chunk by hand, with no event loop: __anext__ and one step each."""
    out = []
    while True:
        kind, value = step(chunks.__anext__())
        if kind == "end":
            return out
        out.append(value)

async def collect(chunks):
    return [chunk async for chunk in chunks]

def drain_async(chunks):
    return asyncio.run(collect(chunks))

def cut(data, size):
    size = max(size, 1)
    return [data[i:i + size] for i in range(0, len(data), size)]

def raised(call):
    """The exception `call()` raises (any BaseException), or None."""
    try:
        call()
    except BaseException as error:
        return error
    return None

def on_thread(call):
    """Runs `call` on a new thread; what it returned or raised."""
    box = {}
    def run():
        try:
            box["value"] = call()
        except BaseException as error:
            box["error"] = error
    worker = threading.Thread(target=run)
    worker.start()
    worker.join()
    return box
)py";

class PythonScope {
public:
    PythonScope() {
        globals_ = Ref::steal(PyDict_New());
        PyDict_SetItemString(globals_.get(), "__builtins__", PyEval_GetBuiltins());
        PyObject* panic = glue::panic_exception_type();
        PyDict_SetItemString(globals_.get(), "PanicException", panic);
        run(kPrelude);
    }

    // Binds `object` (a new reference, taken) under `name`.
    void set(const char* name, PyObject* object) {
        Ref held = Ref::steal(object);
        ASSERT_TRUE(held) << describe_error();
        PyDict_SetItemString(globals_.get(), name, held.get());
    }
    // The global `name`, borrowed.
    PyObject* get(const char* name) const { return PyDict_GetItemString(globals_.get(), name); }

    // Runs `code` as statements; false, with the traceback in the test's failure, when it raises.
    bool run(std::string_view code) {
        std::string text(code);
        Ref compiled = Ref::steal(Py_CompileString(text.c_str(), "<test>", Py_file_input));
        Ref result = compiled ? Ref::steal(PyEval_EvalCode(compiled.get(), globals_.get(), globals_.get())) : Ref();
        if (result) return true;
        ADD_FAILURE() << describe_error();
        return false;
    }

private:
    static std::string describe_error() {
        Ref error = Ref::steal(PyErr_GetRaisedException());
        if (!error) return "no Python error set";
        Ref traceback = Ref::steal(PyImport_ImportModule("traceback"));
        Ref lines = traceback ? Ref::steal(PyObject_CallMethod(traceback.get(), "format_exception", "O", error.get()))
                              : Ref();
        Ref empty = Ref::steal(PyUnicode_FromString(""));
        Ref joined = lines ? Ref::steal(PyUnicode_Join(empty.get(), lines.get())) : Ref();
        Py_ssize_t size = 0;
        const char* utf8 = joined ? PyUnicode_AsUTF8AndSize(joined.get(), &size) : nullptr;
        PyErr_Clear();
        return utf8 ? std::string(utf8, static_cast<std::size_t>(size)) : "<unprintable Python error>";
    }

    Ref globals_;
};

// The bytes as a new Python bytes object.
inline PyObject* py_bytes(const qzfastobjects::common::Bytes& bytes) {
    return PyBytes_FromStringAndSize(reinterpret_cast<const char*>(bytes.data()),
                                     static_cast<Py_ssize_t>(bytes.size()));
}

}  // namespace qzpyobjects::payload::testing
