#pragma once
// Strict UTF-8 check for decoded str items: no overlong forms, no surrogates, nothing
// above U+10FFFF.

#include <cstddef>
#include <cstdint>

namespace qzfastobjects::serialization {

bool is_valid_utf8(const std::uint8_t* text, std::size_t length);

}  // namespace qzfastobjects::serialization
