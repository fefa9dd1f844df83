#pragma once
// File extensions onto standard inType names: every name from "html" to "pem" maps from
// itself in code order, and the usual aliases stand right after the row of their target.
// Searched linearly in row order; `_core_tables` lists the rows in the same order.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "qzfastobjects/intype/intype_names.hpp"

namespace qzfastobjects::intype {

struct ExtensionRow {
    std::string_view extension;  // lower case, without the dot
    std::uint16_t code;          // standard code, 2 to 71

    constexpr std::string_view name() const { return kStandardNames[code]; }
};

namespace detail {

struct ExtensionAlias {
    std::string_view alias;
    std::string_view target;
};

inline constexpr std::array<ExtensionAlias, 14> kExtensionAliases = {{
    {"htm", "html"}, {"cc", "cpp"},  {"cxx", "cpp"},  {"hh", "hpp"},   {"hxx", "hpp"},
    {"kts", "kt"},   {"bash", "sh"}, {"gql", "graphql"}, {"s", "asm"}, {"o", "obj"},
    {"jpeg", "jpg"}, {"jpe", "jpg"}, {"tiff", "tif"}, {"sqlite3", "sqlite"},
}};

inline constexpr std::size_t kExtensionCount =
    kStandardCount - kFirstStandardCode + kExtensionAliases.size();

consteval std::array<ExtensionRow, kExtensionCount> build_extension_rows() {
    std::array<ExtensionRow, kExtensionCount> rows{};
    std::size_t next = 0;
    for (std::size_t code = kFirstStandardCode; code < kStandardCount; ++code) {
        rows[next++] = {kStandardNames[code], static_cast<std::uint16_t>(code)};
        for (const auto& alias : kExtensionAliases)
            if (alias.target == kStandardNames[code]) rows[next++] = {alias.alias, static_cast<std::uint16_t>(code)};
    }
    if (next != kExtensionCount) throw "an alias names no standard inType";
    return rows;
}

}  // namespace detail

inline constexpr std::array<ExtensionRow, detail::kExtensionCount> kExtensionRows = detail::build_extension_rows();
static_assert(kExtensionRows.size() == 84);

constexpr std::span<const ExtensionRow> extension_rows() { return kExtensionRows; }

// The standard name for the extension of `text`: the part after its last "." (all of it
// when there is none), ASCII lower-cased, matched exactly. None when no row matches, the
// empty extension included.
std::optional<std::string_view> intype_from_extension(std::string_view text);

}  // namespace qzfastobjects::intype
