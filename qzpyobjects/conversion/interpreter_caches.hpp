#pragma once
// What the MessagePack roads keep across calls: decoded short texts, encoded dict keys and
// the objects the datetime and big-integer conversions call, all Python objects. They
// belong to the first interpreter that asks; every interpreter that can load this module
// shares one interpreter lock, so they are only ever touched under it. Other interpreters
// go without them (their objects must not mix).

#include "qzpyobjects/conversion/key_forms.hpp"
#include "qzpyobjects/conversion/scalar_calls.hpp"
#include "qzpyobjects/conversion/text_cache.hpp"

namespace qzpyobjects::conversion {

struct InterpreterCaches {
    TextCache texts;
    KeyForms keys;
    ScalarCalls scalars;
};

// The caches for a call on this thread's interpreter, or nullptr when that interpreter
// does not own them. Call with the interpreter lock held.
InterpreterCaches* interpreter_caches();

// Called when the module object is freed: the owner's objects are dropped and the next
// interpreter to ask takes the caches.
void release_interpreter_caches();

}  // namespace qzpyobjects::conversion
