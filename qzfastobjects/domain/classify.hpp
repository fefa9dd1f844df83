#pragma once
// Sorting domain names into system and core domains. Both tests compare bytes, case-sensitively.

#include <string_view>

namespace qzfastobjects::domain {

// True for a name ending in ".qz" or ".sys" (".qz" alone included); "qz" and "sys" are false.
bool is_sys_domain(std::string_view domain);

// True for "core", "zv", "zvis", "abs" and any name ending in "." and one of them;
// "score" is false: the dot is required.
bool is_core_domain(std::string_view domain);

}  // namespace qzfastobjects::domain
