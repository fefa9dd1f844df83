#pragma once
// The peer's identity as the server side attaches it to a request at ingress. It never
// travels in a frame: the parsers here leave it absent and the writers never look at it.
// The server-side readers answer from it, when present, before the cookies.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace qzfastobjects::message {

struct SocketAddress {
    enum class Family : std::uint8_t { V4, V6 };
    Family family = Family::V4;
    // Network order; an IPv4 address fills the first four bytes, the rest stay zero.
    std::array<std::uint8_t, 16> octets{};
    std::uint16_t port = 0;

    friend bool operator==(const SocketAddress&, const SocketAddress&) = default;
};

struct ClientIdentity {
    std::string domain;                    // UTF-8
    std::optional<SocketAddress> address;  // none: the peer's address is unknown
    std::int64_t client_type = 0;          // the client type code

    friend bool operator==(const ClientIdentity&, const ClientIdentity&) = default;
};

}  // namespace qzfastobjects::message
