// _PayloadAwaitable: `await` drives it through its iterator, whose first step ends at once.

#include <utility>

#include "qzpyobjects/glue/members.hpp"
#include "qzpyobjects/glue/ref.hpp"
#include "qzpyobjects/payload/payload_classes.hpp"

namespace qzpyobjects::payload {
namespace {

using Awaitable = PayloadAwaitableClass;

PyObject* self_iterator(PyObject* self) {
    Py_INCREF(self);
    return self;
}

// StopIteration(value), built by calling the class with that one argument: setting it
// through PyErr_SetObject would take a tuple for the argument list, and an exception
// instance for the exception itself, so `await` would give the wrong value.
PyObject* stop_iteration_with(PyObject* value) {
    PyObject* args[] = {value};
    glue::Ref error = glue::Ref::steal(PyObject_Vectorcall(PyExc_StopIteration, args, 1, nullptr));
    if (error) PyErr_SetRaisedException(error.release());
    return nullptr;
}

PyObject* next_step(PyObject* self) {
    auto state = Awaitable::borrow_exclusive(self);
    if (!state) return nullptr;
    ResultState taken = std::exchange(*state, ResultState{});
    switch (taken.kind) {
        case ResultState::Kind::Value: return stop_iteration_with(taken.value.get());
        case ResultState::Kind::End: PyErr_SetNone(PyExc_StopAsyncIteration); return nullptr;
        case ResultState::Kind::Taken: break;
    }
    return stop_iteration_with(Py_None);  // a second step: the result is gone
}

}  // namespace

const glue::ClassDescription PayloadAwaitableClass::description = {
    "_PayloadAwaitable", "qzpyobjects.net.objects._PayloadAwaitable",
    "Уже завершённый awaitable: результат одного шага чтения тела сообщения.\n\n"
    "await возвращает очередной фрагмент тела (bytes), ContainerInfo, None или готовый результат "
    "свойств tdo и payload; конец потока фрагментов завершает async for (StopAsyncIteration). "
    "Результат выдаётся один раз: повторный await даёт None."};

void PayloadAwaitableClass::add_slots(std::vector<PyType_Slot>& slots) {
    slots.insert(slots.end(), {
        glue::slot::await<self_iterator>(),
        glue::slot::iter<self_iterator>(),
        glue::slot::iternext<next_step>(),
    });
}

PyObject* make_ready_awaitable(glue::Ref value) {
    if (!value) return nullptr;  // the call that should have made it failed: pass its error on
    return Awaitable::wrap(ResultState::of(std::move(value)));
}

}  // namespace qzpyobjects::payload
