/*
 * Answers questions about a request's client from one of two sources: the attached ClientIdentity
 * when there is one, else the "client" fields of the cookies. identity_address separates three
 * cases for the address readers. With no identity it gives null and they read the cookies. An
 * identity without an address gives no answer, and one with an address yields its text through
 * ip_address_text. The cookie side shares stored_remote_addr and the bounds-checked item helpers,
 * so ill-typed or short arrays read as none.
 */
#include "qzfastobjects/server_side/client_fields.hpp"

#include "qzfastobjects/server_side/address_text.hpp"
#include "qzfastobjects/server_side/client_types.hpp"
#include "qzfastobjects/server_side/cookie_reads.hpp"
#include "qzfastobjects/server_side/field_paths.hpp"

namespace qzfastobjects::server_side {
namespace {

using serialization::Array;
using serialization::Str;

std::optional<Array> stored_remote_addr(const RsQzRequest& request) {
    auto value = read_path(request.cookies, paths::kRemoteAddr);
    if (!value || !value->is<Array>()) return std::nullopt;
    return std::move(value->as<Array>());
}

std::optional<std::string> text_item(const Array& items, std::size_t index) {
    if (index >= items.size() || !items[index].is<Str>()) return std::nullopt;
    return items[index].as<Str>().text;
}

std::optional<WideInt> integer_item(const Array& items, std::size_t index) {
    if (index >= items.size()) return std::nullopt;
    // integer_of accepts Int and UInt only, so a port stored as a double or a BigInt reads as
    // none.
    return integer_of(items[index]);
}

// The identity's address, when the request has an identity at all.
const std::optional<message::SocketAddress>* identity_address(const RsQzRequest& request) {
    return request.client_identity ? &request.client_identity->address : nullptr;
}

}  // namespace

std::optional<std::string> client_domain(const RsQzRequest& request) {
    if (request.client_identity) return request.client_identity->domain;
    return read_text(request.cookies, paths::kClientDomain);
}

std::optional<WideInt> client_type_code(const RsQzRequest& request) {
    // An identity always has a code, so a type stored in the cookies is never consulted once an
    // identity is attached.
    if (request.client_identity) return WideInt{request.client_identity->client_type};
    return read_integer(request.cookies, paths::kClientType);
}

std::optional<std::string_view> client_type_name(const RsQzRequest& request) {
    const auto code = client_type_code(request);
    // Only a missing code takes the default; a present code without a name, such as 3, gives none.
    if (!code) return kDefaultClientTypeName;
    return client_type_name_of(*code);
}

std::optional<RemoteAddr> remote_addr(const RsQzRequest& request) {
    if (const auto* address = identity_address(request)) {
        if (!*address) return std::nullopt;
        return RemoteAddr{ip_address_text(**address), (*address)->port};
    }
    const auto items = stored_remote_addr(request);
    if (!items || items->size() != 2) return std::nullopt;
    auto ip = text_item(*items, 0);
    const auto port = integer_item(*items, 1);
    if (!ip || !port) return std::nullopt;
    return RemoteAddr{std::move(*ip), *port};
}

std::optional<std::string> client_ip(const RsQzRequest& request) {
    if (const auto* address = identity_address(request)) {
        if (!*address) return std::nullopt;
        return ip_address_text(**address);
    }
    const auto items = stored_remote_addr(request);
    return items ? text_item(*items, 0) : std::nullopt;
}

std::optional<WideInt> client_port(const RsQzRequest& request) {
    if (const auto* address = identity_address(request)) {
        if (!*address) return std::nullopt;
        return WideInt{(*address)->port};
    }
    const auto items = stored_remote_addr(request);
    return items ? integer_item(*items, 1) : std::nullopt;
}

}  // namespace qzfastobjects::server_side
