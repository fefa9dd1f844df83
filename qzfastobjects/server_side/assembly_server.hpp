#pragma once
// The client classification: the server sorts a request's client domain into a client type
// and stores the code at "client" / "client-type" of the cookies.

#include <optional>
#include <string>
#include <string_view>

#include "qzfastobjects/cookies/cookie_errors.hpp"
#include "qzfastobjects/serialization/value.hpp"
#include "qzfastobjects/server_side/client_fields.hpp"
#include "qzfastobjects/server_side/client_types.hpp"

namespace qzfastobjects::server_side {

using cookies::Result;
using cookies::WireError;

// The domain suffix of the framework's origin shield, under the product's top-level domain.
// A client domain ending in "." or "~" and this suffix counts as "net" when the request
// carries the "qz" / "net" / "qz" flag.
inline constexpr std::string_view kOriginShieldSuffix = "origin-shield.qz";
static_assert(kOriginShieldSuffix.size() == 16);

inline constexpr std::string_view kNoClientDomainReason = "client domain not set before assembly_server";

// The truth of a cookie value: Nil false; Bool itself; integers and floats not zero; Str,
// Bin, Array and Map not empty; BigInt and U256 any byte not zero; Timestamp, Ext and
// Boxed true.
bool value_truth(const serialization::Value& value);

// The address texts of the local host, compared as they are ("localhost" included).
bool is_local_address(std::string_view ip_text);

// The client type of `domain` (bytes, case-sensitive), first match winning: an origin-shield
// domain under the flag is Net; a name ending in "~zvis" is Client; a core domain is Qz; a
// local address is Local; everything else is Server.
ClientType classify_client(std::string_view domain, bool net_flag, const std::optional<std::string>& ip);

// Classifies the client (the identity's domain, else "client" / "domain") and stores its
// code at "client" / "client-type". Without a client domain: "client domain not set before
// assembly_server". The write fails as the client writers do. On any error the cookies
// are unchanged.
Result<void, WireError> assembly_server(RsQzRequest& request);

}  // namespace qzfastobjects::server_side
