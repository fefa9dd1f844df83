#pragma once
// Readers of what is known about a request's client. With a ClientIdentity they answer
// from it alone and never look at the cookies (an identity without an address gives no
// address, whatever the cookies hold); without one they read the "client" fields of the
// cookies. They never fail: absent, damaged or ill-typed values read as none.

#include <optional>
#include <string>
#include <string_view>

#include "qzfastobjects/message/rs_qz_request.hpp"
#include "qzfastobjects/server_side/wide_int.hpp"

namespace qzfastobjects::server_side {

using message::RsQzRequest;

struct RemoteAddr {
    std::string ip;
    WideInt port;
    friend bool operator==(const RemoteAddr&, const RemoteAddr&) = default;
};

// The identity's domain, else "client" / "domain" when it is a Str.
std::optional<std::string> client_domain(const RsQzRequest& request);

// The identity's client type, else "client" / "client-type" when it is an integer.
std::optional<WideInt> client_type_code(const RsQzRequest& request);

// The name of that code (none for 3 and codes outside 0..5); "net" when the cookies, read
// without an identity, hold no integer code.
std::optional<std::string_view> client_type_name(const RsQzRequest& request);

// The identity's address text and port, when it has an address. From the cookies: the array
// at "client" / "remote_addr" when it has exactly two items, a Str and an integer.
std::optional<RemoteAddr> remote_addr(const RsQzRequest& request);

// Item by item, unlike remote_addr: item 0 of a non-empty array when it is a Str, item 1 of
// an array of two items or more when it is an integer.
std::optional<std::string> client_ip(const RsQzRequest& request);
std::optional<WideInt> client_port(const RsQzRequest& request);

}  // namespace qzfastobjects::server_side
