#pragma once
// Small conversions between IPv4 and IPv6 host texts, with and without a port. They look
// only at the text: nothing checks that an address is well formed.

#include <cstdint>
#include <string>
#include <string_view>

#include "qzfastobjects/common/result.hpp"
#include "qzfastobjects/url/url_error.hpp"

namespace qzfastobjects::url {

struct HostAndPort {
    std::string host;
    std::uint64_t port = 0;
    friend bool operator==(const HostAndPort&, const HostAndPort&) = default;
};

// A text holding ":" unchanged; "127.0.0.1" as "::1"; anything else (empty too) as "::ffff:" + t.
std::string ip_to_ipv6(std::string_view ip);
void append_ip_to_ipv6(std::string_view ip, std::string& out);

// "[" + the IPv6 form of `ip` + "]:" + port: "[::1]:80", "[::ffff:10.0.0.1]:80", "[a:b]:80".
std::string ip_and_port_to_ipv6_with_port(std::string_view ip, std::uint64_t port);

// "host:p" (exactly one ":") as "[" + the IPv6 form of host + "]:" + p, p taken as any text;
// every other text unchanged.
std::string ipv4_with_port_to_ipv6_with_port(std::string_view text);

// "[host]:port" into its host and port. The text holds "]:" exactly once; the port after it
// is digits with an optional leading "+" within 64 bits; the host is what precedes "]:" less
// its first character (empty when that would split a multi-byte character). Fails with
// UrlError::InvalidHostname carrying the whole text.
common::Result<HostAndPort, UrlError> ipv6_with_port_to_ipv6_and_port(std::string_view text);

}  // namespace qzfastobjects::url
