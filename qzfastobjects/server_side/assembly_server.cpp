/*
 * Sorts a request's client into a ClientType code and writes that code into the cookies.
 * assembly_server takes the client domain and IP from the client readers, which use the identity
 * first and the cookies otherwise. It turns the cookie flag at "qz" / "net" / "qz" into a boolean
 * with value_truth and hands all three to classify_client, where the first matching rule wins. The
 * code is then stored through set_client_field, so a failed write leaves the cookies as they were.
 */
#include "qzfastobjects/server_side/assembly_server.hpp"

#include <algorithm>
#include <array>
#include <type_traits>

#include "qzfastobjects/domain/classify.hpp"
#include "qzfastobjects/server_side/client_writers.hpp"
#include "qzfastobjects/server_side/cookie_reads.hpp"
#include "qzfastobjects/server_side/field_paths.hpp"

namespace qzfastobjects::server_side {
namespace {

using namespace serialization;

bool any_byte_set(std::span<const std::uint8_t> bytes) {
    return std::any_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b != 0; });
}

bool is_origin_shield(std::string_view domain) {
    // Needs at least one byte before the suffix: the bare suffix "origin-shield.qz" (16 bytes) is
    // rejected, while "edge.origin-shield.qz" goes on to the separator check.
    if (domain.size() < kOriginShieldSuffix.size() + 1 || !domain.ends_with(kOriginShieldSuffix)) return false;
    const char before = domain[domain.size() - kOriginShieldSuffix.size() - 1];
    return before == '.' || before == '~';
}

}  // namespace

bool value_truth(const Value& value) {
    return std::visit(
        [](const auto& v) -> bool {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, Nil>) return false;
            else if constexpr (std::is_same_v<T, bool>) return v;
            else if constexpr (std::is_same_v<T, std::int64_t>) return v != 0;
            else if constexpr (std::is_same_v<T, UInt>) return v.value != 0;
            else if constexpr (std::is_same_v<T, double>) return v != 0.0;
            else if constexpr (std::is_same_v<T, Str>) return !v.text.empty();
            else if constexpr (std::is_same_v<T, Bin>) return !v.bytes.empty();
            else if constexpr (std::is_same_v<T, Array> || std::is_same_v<T, Map>) return !v.empty();
            else if constexpr (std::is_same_v<T, BigInt> || std::is_same_v<T, U256>) return any_byte_set(v.bytes);
            else return true;  // Timestamp, Ext, Boxed
        },
        value.variant());
}

bool is_local_address(std::string_view ip_text) {
    constexpr std::array<std::string_view, 4> kLocal = {"::1", "127.0.0.1", "localhost", "::ffff:127.0.0.1"};
    return std::find(kLocal.begin(), kLocal.end(), ip_text) != kLocal.end();
}

ClientType classify_client(std::string_view domain, bool net_flag, const std::optional<std::string>& ip) {
    // The flag only matters for origin-shield domains, and this rule runs first, so such a domain
    // under the flag is Net before any later rule is tried.
    if (net_flag && is_origin_shield(domain)) return ClientType::Net;
    if (domain.ends_with("~zvis")) return ClientType::Client;
    if (domain::is_core_domain(domain)) return ClientType::Qz;
    if (ip && is_local_address(*ip)) return ClientType::Local;
    return ClientType::Server;
}

Result<void, WireError> assembly_server(RsQzRequest& request) {
    const auto domain = client_domain(request);
    if (!domain) return Unexpected(WireError::invalid(kNoClientDomainReason));
    const auto flag = read_path(request.cookies, paths::kNetFlag);
    const ClientType type = classify_client(*domain, flag && value_truth(*flag), client_ip(request));
    return set_client_field(request.cookies, paths::kClientType[1],
                            Value(std::in_place_type<std::int64_t>, static_cast<std::int64_t>(type)));
}

}  // namespace qzfastobjects::server_side
