/*
 * Splits a "/"-separated path into its file name, and a name into its extension, returning views
 * into the given text without copying.
 */
#include "qzfastobjects/file/path_parts.hpp"

namespace qzfastobjects::file {

std::optional<std::string_view> last_component(std::string_view path) {
    // Walk back over "/" and "." components: "dir/file/." and "dir/file/" both name "file".
    while (!path.empty()) {
        const std::size_t cut = path.find_last_of('/');
        const std::string_view component = cut == std::string_view::npos ? path : path.substr(cut + 1);
        // ".." ends the walk with none rather than stepping back to its parent, so "dir/.." has no
        // name.
        if (!component.empty() && component != ".") return component == ".." ? std::nullopt : std::optional(component);
        if (cut == std::string_view::npos) break;
        path = path.substr(0, cut);
    }
    return std::nullopt;
}

std::optional<std::string_view> name_extension(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return std::nullopt;
    return name.substr(dot + 1);
}

}  // namespace qzfastobjects::file
