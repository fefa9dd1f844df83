#pragma once
// The reads every server-side field goes through: the decoded value at a constant cookie
// path, typed on the way out. Damage reads as absent.

#include <optional>
#include <string>

#include "qzfastobjects/cookies/cookie_path.hpp"
#include "qzfastobjects/cookies/cookie_store.hpp"
#include "qzfastobjects/serialization/value.hpp"
#include "qzfastobjects/server_side/wide_int.hpp"

namespace qzfastobjects::server_side {

inline std::optional<serialization::Value> read_path(const cookies::Cookies& cookies, cookies::CookiePath path) {
    return cookies::cookie_path_bytes(cookies.bytes(), path);
}

inline std::optional<std::string> read_text(const cookies::Cookies& cookies, cookies::CookiePath path) {
    auto value = read_path(cookies, path);
    if (!value) return std::nullopt;
    auto* text = value->get_if<serialization::Str>();
    if (!text) return std::nullopt;
    return std::move(text->text);
}

inline std::optional<WideInt> read_integer(const cookies::Cookies& cookies, cookies::CookiePath path) {
    const auto value = read_path(cookies, path);
    return value ? integer_of(*value) : std::nullopt;
}

}  // namespace qzfastobjects::server_side
