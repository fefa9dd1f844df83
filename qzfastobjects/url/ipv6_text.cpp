/*
 * Rewrites host texts between IPv4 and IPv6 forms by looking at the text alone. append_ip_to_ipv6
 * holds the one mapping rule, and the other functions wrap it with brackets and a port or, in the
 * last, split a bracketed host from its port.
 */
#include "qzfastobjects/url/ipv6_text.hpp"

#include "qzfastobjects/url/host_port.hpp"

namespace qzfastobjects::url {

namespace {

constexpr std::string_view kLoopbackV4 = "127.0.0.1";

}  // namespace

void append_ip_to_ipv6(std::string_view ip, std::string& out) {
    if (ip.find(':') != std::string_view::npos) {
        out += ip;
    } else if (ip == kLoopbackV4) {
        out += "::1";
    } else {
        out += "::ffff:";
        out += ip;
    }
}

std::string ip_to_ipv6(std::string_view ip) {
    std::string out;
    // 7 is the length of "::ffff:", the longest prefix added.
    out.reserve(ip.size() + 7);
    append_ip_to_ipv6(ip, out);
    return out;
}

std::string ip_and_port_to_ipv6_with_port(std::string_view ip, std::uint64_t port) {
    std::string out = "[";
    append_ip_to_ipv6(ip, out);
    out += "]:";
    out += std::to_string(port);
    return out;
}

std::string ipv4_with_port_to_ipv6_with_port(std::string_view text) {
    const std::size_t colon = text.find(':');
    // No colon, or more than one as in "a:b:80", leaves the text as written.
    if (colon == std::string_view::npos || text.find(':', colon + 1) != std::string_view::npos)
        return std::string(text);
    std::string out = "[";
    append_ip_to_ipv6(text.substr(0, colon), out);  // the host holds no ":" here
    out += "]:";
    out += text.substr(colon + 1);
    return out;
}

common::Result<HostAndPort, UrlError> ipv6_with_port_to_ipv6_and_port(std::string_view text) {
    const auto refuse = [text] { return common::Unexpected(UrlError::invalid_hostname(text)); };
    const std::size_t mark = text.find("]:");
    if (mark == std::string_view::npos || text.find("]:", mark + 2) != std::string_view::npos) return refuse();
    std::string_view port_text = text.substr(mark + 2);
    // One leading "+" is skipped, so "[::1]:+80" gives port 80, while "++80" fails in parse_port
    // on its non-digit.
    if (!port_text.empty() && port_text[0] == '+') port_text.remove_prefix(1);
    const auto port = parse_port(port_text);
    if (!port) return refuse();
    const std::string_view before = text.substr(0, mark);
    // Dropping the first character only when it is one byte keeps the host valid UTF-8.
    const bool droppable = before.size() >= 2 && static_cast<unsigned char>(before[0]) < 0x80;
    // For "[::1]:80" the text before "]:" is "[::1]" and the host is "::1", while "[]:80" gives an
    // empty host.
    return HostAndPort{droppable ? std::string(before.substr(1)) : std::string(), *port};
}

}  // namespace qzfastobjects::url
