#pragma once
// Typed layouts received from the wire (extension codes 31 to 34) as plain Python lists
// and dicts.

#include <cstdint>
#include <optional>

#include "qzfastobjects/common/bytes.hpp"
#include "qzpyobjects/glue/python.hpp"

namespace qzpyobjects::typed {

// Codes 31 to 34: a new list (a dict for 34), or nullptr with ValueError set for a damaged
// payload. Any other code: nullopt, and no error is set.
std::optional<PyObject*> typed_ext_to_py(std::uint8_t code, qzfastobjects::common::ByteSpan payload);

}  // namespace qzpyobjects::typed
