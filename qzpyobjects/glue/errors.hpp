#pragma once
// Raising the exceptions that carry core error texts.

#include <string_view>

#include "qzpyobjects/glue/python.hpp"

namespace qzpyobjects::glue {

// Sets ValueError(text) and returns nullptr, so a body can `return raise_value_error(...)`.
// The text is UTF-8 from the core; it is never used as a format string.
PyObject* raise_value_error(std::string_view text);

}  // namespace qzpyobjects::glue
