#include "qzfastobjects/intype/extension_table.hpp"

namespace qzfastobjects::intype {
namespace {

constexpr char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Rows are lower case already, so the text is folded as it is compared, never copied.
bool equals_folded(std::string_view row, std::string_view text) {
    if (row.size() != text.size()) return false;
    for (std::size_t i = 0; i < row.size(); ++i)
        if (row[i] != ascii_lower(text[i])) return false;
    return true;
}

}  // namespace

std::optional<std::string_view> intype_from_extension(std::string_view text) {
    const std::size_t dot = text.rfind('.');
    const std::string_view extension = dot == std::string_view::npos ? text : text.substr(dot + 1);
    for (const auto& row : kExtensionRows)
        if (equals_folded(row.extension, extension)) return row.name();
    return std::nullopt;
}

}  // namespace qzfastobjects::intype
