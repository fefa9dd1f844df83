#pragma once
// Who sent a request, as the server's transport saw it on ingress: the client's domain, the
// peer's socket address when there is one, and its client type code. The transport attaches
// it to the request; it never travels in a frame, and this module never changes it. When a
// request carries one, the client readers answer from it alone.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace qzfastobjects::server_side {

struct Ipv4Address {
    std::array<std::uint8_t, 4> octets{};
    friend bool operator==(const Ipv4Address&, const Ipv4Address&) = default;
};

struct Ipv6Address {
    std::array<std::uint8_t, 16> octets{};  // network order
    friend bool operator==(const Ipv6Address&, const Ipv6Address&) = default;
};

using IpAddress = std::variant<Ipv4Address, Ipv6Address>;

struct SocketAddress {
    IpAddress ip;
    std::uint16_t port = 0;
    friend bool operator==(const SocketAddress&, const SocketAddress&) = default;
};

struct ClientIdentity {
    std::string domain;
    std::optional<SocketAddress> address;
    std::int64_t client_type = 0;
    friend bool operator==(const ClientIdentity&, const ClientIdentity&) = default;
};

// The standard text of an address, without the port: IPv4 in dotted decimal; IPv6 as RFC 5952
// writes it (lower-case hex groups without leading zeros, the longest run of two or more zero
// groups, the first of equal runs, shortened to "::"), an IPv4-mapped address as "::ffff:"
// followed by the dotted IPv4 address.
std::string ip_address_text(const IpAddress& ip);

}  // namespace qzfastobjects::server_side
