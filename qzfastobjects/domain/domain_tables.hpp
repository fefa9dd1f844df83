#pragma once
// The domain vocabulary of the protocol: the one definition that the classification tests
// read and that the Python layer receives through the core tables.

#include <array>
#include <string_view>

namespace qzfastobjects::domain {

// Last labels of the core domains: "core" itself or any name ending in ".core", and so on.
inline constexpr std::array<std::string_view, 4> kCoreDomains = {"core", "zv", "zvis", "abs"};

// Last labels of the system domains; the bare words are not system domains.
inline constexpr std::array<std::string_view, 2> kSysDomains = {"qz", "sys"};

// Public top-level domains the framework names.
inline constexpr std::array<std::string_view, 3> kQzDomains = {"com", "net", "gov"};

}  // namespace qzfastobjects::domain
