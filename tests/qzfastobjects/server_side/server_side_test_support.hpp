#pragma once
// Builders for the server-side tests: addresses and identities, cookies written in each of
// the forms a request may hold them in, and reader results spelled as short text.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "qzfastobjects/message/rs_qz_request.hpp"
#include "qzfastobjects/server_side/wide_int.hpp"
#include "tests/qzfastobjects/cookies/cookies_test_support.hpp"

namespace qzfastobjects::server_side::testing {

using namespace cookies::testing;
using cookies::Cookies;
using serialization::Array;
using serialization::Map;
using serialization::Value;

using message::ClientIdentity;
using message::RsQzRequest;
using message::SocketAddress;

inline SocketAddress v4(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d, std::uint16_t port = 0) {
    SocketAddress address;
    address.family = SocketAddress::Family::V4;
    address.octets[0] = a, address.octets[1] = b, address.octets[2] = c, address.octets[3] = d;
    address.port = port;
    return address;
}

inline SocketAddress v6(std::array<std::uint16_t, 8> groups, std::uint16_t port = 0) {
    SocketAddress address;
    address.family = SocketAddress::Family::V6;
    for (std::size_t i = 0; i < 8; ++i) {
        address.octets[2 * i] = static_cast<std::uint8_t>(groups[i] >> 8);
        address.octets[2 * i + 1] = static_cast<std::uint8_t>(groups[i]);
    }
    address.port = port;
    return address;
}

inline ClientIdentity identity(std::string domain, std::optional<SocketAddress> address = std::nullopt,
                               std::int64_t client_type = 2) {
    return ClientIdentity{std::move(domain), address, client_type};
}

// A request as the server holds it on ingress: its cookies and, when the transport set one,
// its identity.
inline RsQzRequest request_of(Cookies cookies, std::optional<ClientIdentity> id = std::nullopt) {
    RsQzRequest request;
    request.cookies = std::move(cookies);
    request.client_identity = std::move(id);
    return request;
}

inline Value uint(std::uint64_t v) { return Value(serialization::UInt{v}); }
inline Value boolean(bool v) { return Value(v); }
inline Value array(std::initializer_list<Value> items) { return Value(Array(items)); }

// The forms cookies reach a request in: a peer's plain map, what the writers produce (an
// fdmap with plain nested maps), and an fdmap whose nested maps are embedded fdmaps.
enum class Form { PlainMap, Fdmap, NestedFdmaps };
inline constexpr Form kForms[] = {Form::PlainMap, Form::Fdmap, Form::NestedFdmaps};

inline const char* form_name(Form form) {
    switch (form) {
        case Form::PlainMap: return "plain map";
        case Form::Fdmap: return "fdmap";
        case Form::NestedFdmaps: return "nested fdmaps";
    }
    return "";
}

inline Value with_nested_fdmaps(const Value& value) {
    const auto* entries = value.get_if<Map>();
    if (!entries) return value;
    Map inner;
    for (const auto& [key, item] : *entries) inner.emplace_back(key, with_nested_fdmaps(item));
    return fdmap_value(inner);
}

inline Cookies cookies_in(Form form, const Map& entries) {
    if (entries.empty()) return Cookies();
    switch (form) {
        case Form::PlainMap: return Cookies(encoded(Value(entries)));
        case Form::Fdmap: return Cookies(fdmap_bytes(entries));
        case Form::NestedFdmaps: {
            Map outer;
            for (const auto& [key, item] : entries) outer.emplace_back(key, with_nested_fdmaps(item));
            return Cookies(fdmap_bytes(outer));
        }
    }
    return Cookies();
}

inline std::string wide_text(WideInt value) {
    if (value == 0) return "0";
    const bool negative = value < 0;
    unsigned __int128 magnitude = negative ? -static_cast<unsigned __int128>(value) : value;
    std::string out;
    for (; magnitude != 0; magnitude /= 10) out.insert(out.begin(), static_cast<char>('0' + magnitude % 10));
    return negative ? "-" + out : out;
}

inline std::string shown_int(const std::optional<WideInt>& value) { return value ? wide_text(*value) : "none"; }

template <class Text>
std::string shown_text(const std::optional<Text>& value) {
    return value ? "\"" + std::string(*value) + "\"" : "none";
}

}  // namespace qzfastobjects::server_side::testing
