#pragma once
// UTF-8 text as Unicode code points, for the character-wise domain matcher.

#include <string_view>
#include <vector>

namespace qzfastobjects::domain {

// Appends the code points of `text` to `out`; each ill-formed sequence of the UTF-8 reads as one
// U+FFFD (the replacement rule of common::utf8_lossy). Never more code points than bytes.
void append_code_points(std::string_view text, std::vector<char32_t>& out);

// Writes the code points of `text` to `out`, which has room for text.size() of them, and
// returns how many it wrote.
std::size_t write_code_points(std::string_view text, char32_t* out);

}  // namespace qzfastobjects::domain
