/*
 * Reports internal faults. panic prints the thread name, place and message to stderr and throws
 * Panic, leaving any pending Python error as it found it. raise_panic turns a message into a
 * PanicException, a BaseException subclass created on first use and kept in g_panic_type.
 * resume_panic_if_any does the reverse when such an exception comes back from Python code: it
 * prints the exception and throws Panic again with the exception's first argument as the message.
 */
#include "qzpyobjects/glue/panic.hpp"

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "qzpyobjects/glue/ref.hpp"

namespace qzpyobjects::glue {
namespace {

const char kPanicDoc[] =
    "Вызывается, когда нативный код, вызванный из Python, нарушил внутреннюю проверку.\n\n"
    "Как и SystemExit, наследуется от BaseException, чтобы обычно доходить до верхнего уровня.";

PyObject* g_panic_type = nullptr;

// Any failure along the way, such as a missing module, no name, or a name that is not a str, gives
// "<unnamed>". The error that failure left is cleared, so panic's restored error stays the only
// one.
std::string thread_name() {
    Ref threading = Ref::steal(PyImport_ImportModule("threading"));
    Ref current = threading ? Ref::steal(PyObject_CallMethod(threading.get(), "current_thread", nullptr)) : Ref();
    Ref name = current ? Ref::steal(PyObject_GetAttrString(current.get(), "name")) : Ref();
    Py_ssize_t size = 0;
    const char* text = name ? PyUnicode_AsUTF8AndSize(name.get(), &size) : nullptr;
    PyErr_Clear();
    return text ? std::string(text, size) : "<unnamed>";
}

}  // namespace

void panic(std::string message, const char* file, unsigned line) {
    PyObject* pending = PyErr_GetRaisedException();  // the diagnostic must not disturb it
    std::fprintf(stderr, "\nthread '%s' hit an internal fault at %s:%u:\n%s\n", thread_name().c_str(),
                 file, line, message.c_str());
    PyErr_SetRaisedException(pending);
    throw Panic{std::move(message)};
}

PyObject* panic_exception_type() {
    // The type is created once and never released. If creating it fails, the pointer stays null,
    // and the next call tries again.
    if (!g_panic_type)
        g_panic_type = PyErr_NewExceptionWithDoc("qzpyobjects_glue.PanicException", kPanicDoc,
                                                 PyExc_BaseException, nullptr);
    return g_panic_type;
}

void raise_panic(const std::string& message) {
    PyObject* type = panic_exception_type();
    if (!type) {
        std::fprintf(stderr, "could not create PanicException for internal fault: %s\n", message.c_str());
        std::abort();
    }
    // Invalid UTF-8 bytes in the message become replacement characters instead of failing the
    // decode.
    Ref text = Ref::steal(PyUnicode_DecodeUTF8(message.data(), static_cast<Py_ssize_t>(message.size()), "replace"));
    PyErr_SetObject(type, text.get());
}

void resume_panic_if_any() {
    // Before the first fault there is no PanicException type, so the pending error is not
    // one; creating the type now would run with that error still set.
    PyObject* type = g_panic_type;
    if (!type || !PyErr_ExceptionMatches(type)) return;
    Ref error = Ref::steal(PyErr_GetRaisedException());
    Ref args = Ref::steal(PyObject_GetAttrString(error.get(), "args"));
    std::string message = "<unknown>";
    // The message is the str of the first argument when there is one and it converts; otherwise it
    // stays "<unknown>".
    if (args && PyTuple_Check(args.get()) && PyTuple_Size(args.get()) > 0) {
        Ref text = Ref::steal(PyObject_Str(PyTuple_GetItem(args.get(), 0)));
        Py_ssize_t size = 0;
        if (const char* utf8 = text ? PyUnicode_AsUTF8AndSize(text.get(), &size) : nullptr)
            message.assign(utf8, size);
    }
    PyErr_Clear();
    std::fprintf(stderr, "--- PanicException from Python code, resuming the fault ---\n");
    // borrow followed by release hands over a new reference, so error keeps its own. PyErr_Print
    // then shows the exception with its traceback and clears it before the fault is thrown on.
    PyErr_SetRaisedException(Ref::borrow(error.get()).release());
    PyErr_Print();
    throw Panic{std::move(message)};
}

}  // namespace qzpyobjects::glue
