/*
 * Splits a host string into the host and an optional decimal port. A host starting with '[' is
 * kept with its brackets and may be followed only by ":port". Any other host is the run of
 * is_host_char characters, and the only thing allowed after it is ":port". Each failure reports
 * the whole input as an invalid hostname.
 */
#include "qzfastobjects/url/host_port.hpp"

namespace qzfastobjects::url {

bool is_host_char(char c) {
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
    switch (c) {
        case '@': case '*': case '-': case '.': case '<': case '>': case '_': case '~': return true;
        default: return false;
    }
}

// Accepts any decimal that fits in 64 bits; an empty string or a non-digit gives none.
std::optional<std::uint64_t> parse_port(std::string_view digits) {
    if (digits.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        const auto d = static_cast<std::uint64_t>(c - '0');
        // This checks that value * 10 + d stays at or below UINT64_MAX before multiplying.
        if (value > (UINT64_MAX - d) / 10) return std::nullopt;
        value = value * 10 + d;
    }
    return value;
}

common::Result<HostPort, UrlError> split_host_port(std::string_view h) {
    const auto refuse = [h] { return common::Unexpected(UrlError::invalid_hostname(h)); };
    if (!h.empty() && h[0] == '[') {
        const std::size_t close = h.find(']');
        // This refuses a missing ']' and the empty brackets "[]".
        if (close == std::string_view::npos || close <= 1) return refuse();
        if (close + 1 == h.size()) return HostPort{h, std::nullopt};
        // "[::1]:8080" gives the host "[::1]" and port 8080. Any other character after ']' is
        // refused, and "[::1]:" fails in parse_port.
        if (h[close + 1] != ':') return refuse();
        const auto port = parse_port(h.substr(close + 2));
        if (!port) return refuse();
        return HostPort{h.substr(0, close + 1), port};
    }
    std::size_t end = 0;
    while (end < h.size() && is_host_char(h[end])) ++end;
    // When every character is a host character, including for an empty input, the whole string is
    // the host and there is no port.
    if (end == h.size()) return HostPort{h, std::nullopt};
    // "example:80" splits into "example" and 80, while a leading ':' or any other character is
    // refused.
    if (end == 0 || h[end] != ':') return refuse();
    const auto port = parse_port(h.substr(end + 1));
    if (!port) return refuse();
    return HostPort{h.substr(0, end), port};
}

}  // namespace qzfastobjects::url
