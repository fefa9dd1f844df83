#pragma once
// Writers of the "client" fields of a request's cookies. Each rebuilds the whole cookie
// bytes in the fdmap form through the entry list (a plain-map form is converted, every
// other entry kept in order) and replaces the store only when that succeeded: cookies that
// do not decode, a "client" entry held as a damaged embedded fdmap, or an entry list that
// cannot be written again fail with the WireError and leave the store as it was. A "client"
// entry held as an embedded fdmap is edited through, its other fields kept; one that is no
// map at all is replaced by a map holding only the new field.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "qzfastobjects/cookies/cookie_errors.hpp"
#include "qzfastobjects/cookies/cookie_store.hpp"
#include "qzfastobjects/message/rs_qz_request.hpp"
#include "qzfastobjects/serialization/value.hpp"

namespace qzfastobjects::server_side {

using message::RsQzRequest;
using cookies::Result;
using cookies::WireError;

// The value stored at "client" / "remote_addr": the array [Str ip, Int port].
struct RemoteAddrInput {
    std::string ip;
    std::int64_t port;
};

// Stores Str domain at "client" / "domain".
Result<void, WireError> set_client_domain(RsQzRequest& request, std::string_view domain);

// Stores [Str ip, Int port] at "client" / "remote_addr", or Nil when none is given.
Result<void, WireError> set_remote_addr(RsQzRequest& request, std::optional<RemoteAddrInput> addr);

// The one write behind the writers above and assembly_server: `value` at "client" / `field`.
Result<void, WireError> set_client_field(cookies::Cookies& cookies, std::string_view field, serialization::Value value);

}  // namespace qzfastobjects::server_side
