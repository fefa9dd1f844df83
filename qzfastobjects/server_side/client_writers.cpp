/*
 * Writes single fields under "client" in a request's cookies; the domain and address writers only
 * build the Value and pass it through set_client_field.
 */
#include "qzfastobjects/server_side/client_writers.hpp"

#include <utility>

#include "qzfastobjects/cookies/cookie_edits.hpp"
#include "qzfastobjects/server_side/field_paths.hpp"

namespace qzfastobjects::server_side {

using serialization::Array;
using serialization::Str;
using serialization::Value;

Result<void, WireError> set_client_field(cookies::Cookies& cookies, std::string_view field, Value value) {
    const std::string_view path[] = {paths::kClient, field};
    // QZ_TRY returns the error before the assignment, so the cookies are replaced only by a
    // successfully rebuilt store.
    cookies = QZ_TRY(cookies::cookies_set_path_entries(cookies, path, std::move(value)));
    return {};
}

Result<void, WireError> set_client_domain(RsQzRequest& request, std::string_view domain) {
    return set_client_field(request.cookies, paths::kClientDomain[1], Value(Str{std::string(domain)}));
}

Result<void, WireError> set_remote_addr(RsQzRequest& request, std::optional<RemoteAddrInput> addr) {
    // Without an address, the default-constructed Value is what gets stored at the field.
    Value value;
    if (addr) value = Value(Array{Value(Str{std::move(addr->ip)}), Value(std::in_place_type<std::int64_t>, addr->port)});
    return set_client_field(request.cookies, paths::kRemoteAddr[1], std::move(value));
}

}  // namespace qzfastobjects::server_side
