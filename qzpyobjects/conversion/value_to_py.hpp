#pragma once
// Core Value -> new Python object. No depth limit: every Value reaching here was built by
// a depth-limited decoder or converter.

#include <cstddef>
#include <cstdint>

#include "qzfastobjects/common/bytes.hpp"
#include "qzfastobjects/serialization/value.hpp"
#include "qzpyobjects/conversion/scalar_calls.hpp"
#include "qzpyobjects/glue/python.hpp"

namespace qzpyobjects::conversion {

// Maps become dicts where a later duplicate key replaces an earlier one.
PyObject* value_to_py(const qzfastobjects::serialization::Value& value);

// The Python form of an extension value other than the ones with a Value kind of their own
// (timestamp, big integer, 256-bit identifier, boxed): an fdmap map, a typed layout, or
// NotImplementedError. Found inside `open_containers` non-empty containers of a larger
// document, so the bound on nesting counts them too.
PyObject* ext_to_py_within(std::uint8_t code, qzfastobjects::common::ByteSpan payload, std::size_t open_containers);

// An aware UTC datetime, to the microsecond (nanoseconds rounded half to even); outside
// datetime's range, the error datetime.fromtimestamp raises.
// `known`, when given, are the interpreter's ScalarCalls (as for big_int_to_py).
PyObject* timestamp_to_py(const qzfastobjects::serialization::Timestamp& stamp, ScalarCalls* known = nullptr);

// int.from_bytes(bytes, 'big', signed=True).
PyObject* big_int_to_py(qzfastobjects::common::ByteSpan bytes, ScalarCalls* known = nullptr);

// The cookie flavour: the first of equal keys wins (later values are not even converted),
// and embedded fdmap maps are read by the same rule.
PyObject* cookie_value_to_py(const qzfastobjects::serialization::Value& value);

}  // namespace qzpyobjects::conversion
