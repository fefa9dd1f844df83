#pragma once
// The text of a client identity's address, as the client readers give it.

#include <string>

#include "qzfastobjects/message/client_identity.hpp"

namespace qzfastobjects::server_side {

// The standard text of the address, without the port: IPv4 in dotted decimal; IPv6 as
// RFC 5952 writes it (lower-case hex groups without leading zeros, the longest run of two
// or more zero groups, the first of equal runs, shortened to "::"), an IPv4-mapped address
// as "::ffff:" followed by the dotted IPv4 address.
std::string ip_address_text(const message::SocketAddress& address);

}  // namespace qzfastobjects::server_side
