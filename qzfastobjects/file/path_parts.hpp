#pragma once
// The two things a file source takes from its path: the last component (the file name) and
// that component's extension. Paths are the system's bytes, "/"-separated.

#include <optional>
#include <string_view>

namespace qzfastobjects::file {

// The last component of `path`, ignoring trailing separators and "." components; none when
// there is none ("/", "", ".") or it is "..".
std::optional<std::string_view> last_component(std::string_view path);

// The part of a file name after its last ".", when that dot is not the first character:
// "archive.tar.gz" has "gz", "notes." has "", ".profile" and "Makefile" have none.
std::optional<std::string_view> name_extension(std::string_view name);

}  // namespace qzfastobjects::file
