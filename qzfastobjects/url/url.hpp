#pragma once
// The URL of a request: an optional protocol chain (transport and route) folded into the
// scheme, a host with an optional port, a path, typed query parameters and a fragment.
// Nothing is lower-cased, percent-decoded or escaped: the parts are kept as written.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "qzfastobjects/common/result.hpp"
#include "qzfastobjects/url/host_port.hpp"
#include "qzfastobjects/url/ipv6_text.hpp"
#include "qzfastobjects/url/param_value.hpp"
#include "qzfastobjects/url/url_error.hpp"
#include "qzfastobjects/url/url_params.hpp"
#include "qzfastobjects/url/url_part_flags.hpp"

namespace qzfastobjects::url {

// Ends the protocol chain; an empty scheme before it reads, and writes, as kDefaultScheme.
inline constexpr std::string_view kSchemeMark = "://";
inline constexpr std::string_view kDefaultScheme = "qz";
// The scheme of the framework's library service: such a URL has no host in its text, and
// everything after "://" (less query and fragment) is its path.
inline constexpr std::string_view kLibScheme = "lib";
// The host a library URL is addressed to.
inline constexpr std::string_view kLibraryHost = "qzlib";

struct Url {
    std::optional<std::string> transport;  // an empty text counts as absent in the text form
    std::optional<std::string> route;      // likewise
    std::string scheme;                    // never empty after a parse: "" becomes "qz"
    std::optional<std::string> hostname;   // brackets removed; IPv6 form whenever a port is set
    std::optional<std::uint64_t> port;
    std::string path = "/";
    UrlParams params;
    std::optional<std::string> fragment;
    bool is_ip = false;  // the host was written in brackets

    static common::Result<Url, UrlError> parse(std::string_view text);

    // Parses `text` into this URL. On failure the URL is left exactly as it was. A "file"
    // URL without a host keeps this URL's hostname, port and is_ip.
    common::Result<void, UrlError> set_url(std::string_view text);

    // Appends the text of the parts `parts` names. The full text of a parsed URL parses back
    // to the same parts, except that an empty transport or route comes back absent, a host
    // with a port comes back with is_ip set, and a value whose text reads as another kind
    // comes back as that kind.
    void write_wire(UrlPartFlags parts, std::string& out) const;
    // The same text as a new string, allocated once.
    std::string build(UrlPartFlags parts) const;
    // The display form: the full text.
    std::string fmt() const { return build(UrlPartFlags::All); }
    void fmt(std::string& sink) const { write_wire(UrlPartFlags::All, sink); }

    static std::string ip_to_ipv6(std::string_view ip) { return url::ip_to_ipv6(ip); }

    friend bool operator==(const Url&, const Url&) = default;
};

// The host as callers show it: "[" + host + "]:" + port with a port (brackets whatever the
// host), the host alone without one, none without a host.
std::optional<std::string> hostname(const Url& url);

}  // namespace qzfastobjects::url
