#pragma once
// Which parts of a URL its text form writes. The three protocol-chain bits are not told
// apart: any one of them writes the whole chain and "://".

#include <cstdint>
#include <string_view>

namespace qzfastobjects::url {

enum class UrlPartFlags : std::uint8_t {
    None = 0,
    Transport = 0x01,
    Route = 0x02,
    Scheme = 0x04,
    Hostname = 0x08,  // host and port
    Path = 0x10,
    Params = 0x20,
    Fragment = 0x40,
    All = 0x7F,
};

constexpr UrlPartFlags operator|(UrlPartFlags a, UrlPartFlags b) {
    return static_cast<UrlPartFlags>(static_cast<std::uint8_t>(a) | static_cast<std::uint8_t>(b));
}
constexpr UrlPartFlags& operator|=(UrlPartFlags& a, UrlPartFlags b) { return a = a | b; }
// Whether `flags` names any of the parts in `parts`.
constexpr bool any_of(UrlPartFlags flags, UrlPartFlags parts) {
    return (static_cast<std::uint8_t>(flags) & static_cast<std::uint8_t>(parts)) != 0;
}

// The part a caller names: "transport", "route", "scheme", "hostname", "path", "params" or
// "fragment", exactly and case-sensitively; any other name is None.
constexpr UrlPartFlags url_part_flag(std::string_view name) {
    if (name == "transport") return UrlPartFlags::Transport;
    if (name == "route") return UrlPartFlags::Route;
    if (name == "scheme") return UrlPartFlags::Scheme;
    if (name == "hostname") return UrlPartFlags::Hostname;
    if (name == "path") return UrlPartFlags::Path;
    if (name == "params") return UrlPartFlags::Params;
    if (name == "fragment") return UrlPartFlags::Fragment;
    return UrlPartFlags::None;
}

}  // namespace qzfastobjects::url
