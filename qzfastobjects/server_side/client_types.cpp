#include "qzfastobjects/server_side/client_types.hpp"

#include <array>

namespace qzfastobjects::server_side {
namespace {

// Indexed by code; the empty entry is code 3.
constexpr std::array<std::string_view, 6> kNames = {"qz", "net", "server", "", "client", "local"};

}  // namespace

std::optional<std::string_view> client_type_name_of(WideInt code) {
    if (code < 0 || code >= static_cast<WideInt>(kNames.size())) return std::nullopt;
    const std::string_view name = kNames[static_cast<std::size_t>(code)];
    if (name.empty()) return std::nullopt;
    return name;
}

}  // namespace qzfastobjects::server_side
