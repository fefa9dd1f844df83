#include "qzfastobjects/server_side/client_fields.hpp"

#include "qzfastobjects/server_side/client_types.hpp"
#include "qzfastobjects/server_side/cookie_reads.hpp"
#include "qzfastobjects/server_side/field_paths.hpp"

namespace qzfastobjects::server_side {
namespace {

using serialization::Array;
using serialization::Str;

std::optional<Array> stored_remote_addr(const Cookies& cookies) {
    auto value = read_path(cookies, paths::kRemoteAddr);
    if (!value || !value->is<Array>()) return std::nullopt;
    return std::move(value->as<Array>());
}

std::optional<std::string> text_item(const Array& items, std::size_t index) {
    if (index >= items.size() || !items[index].is<Str>()) return std::nullopt;
    return items[index].as<Str>().text;
}

std::optional<WideInt> integer_item(const Array& items, std::size_t index) {
    if (index >= items.size()) return std::nullopt;
    return integer_of(items[index]);
}

}  // namespace

std::optional<std::string> client_domain(const Cookies& cookies, const Identity& identity) {
    if (identity) return identity->domain;
    return read_text(cookies, paths::kClientDomain);
}

std::optional<WideInt> client_type_code(const Cookies& cookies, const Identity& identity) {
    if (identity) return WideInt{identity->client_type};
    return read_integer(cookies, paths::kClientType);
}

std::optional<std::string_view> client_type_name(const Cookies& cookies, const Identity& identity) {
    const auto code = client_type_code(cookies, identity);
    if (!code) return kDefaultClientTypeName;
    return client_type_name_of(*code);
}

std::optional<RemoteAddr> remote_addr(const Cookies& cookies, const Identity& identity) {
    if (identity) {
        if (!identity->address) return std::nullopt;
        return RemoteAddr{ip_address_text(identity->address->ip), identity->address->port};
    }
    const auto items = stored_remote_addr(cookies);
    if (!items || items->size() != 2) return std::nullopt;
    auto ip = text_item(*items, 0);
    const auto port = integer_item(*items, 1);
    if (!ip || !port) return std::nullopt;
    return RemoteAddr{std::move(*ip), *port};
}

std::optional<std::string> client_ip(const Cookies& cookies, const Identity& identity) {
    if (identity) {
        if (!identity->address) return std::nullopt;
        return ip_address_text(identity->address->ip);
    }
    const auto items = stored_remote_addr(cookies);
    return items ? text_item(*items, 0) : std::nullopt;
}

std::optional<WideInt> client_port(const Cookies& cookies, const Identity& identity) {
    if (identity) {
        if (!identity->address) return std::nullopt;
        return WideInt{identity->address->port};
    }
    const auto items = stored_remote_addr(cookies);
    return items ? integer_item(*items, 1) : std::nullopt;
}

}  // namespace qzfastobjects::server_side
