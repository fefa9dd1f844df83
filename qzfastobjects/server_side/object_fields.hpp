#pragma once
// Readers of the object fields of the identity system that a request's cookies carry at
// "qz" / "zvis" / field. Each decodes only its own value straight from the raw bytes and
// never fails: absent, damaged or ill-typed values give the defaults below.

#include <optional>
#include <string>
#include <string_view>

#include "qzfastobjects/cookies/cookie_store.hpp"
#include "qzfastobjects/server_side/wide_int.hpp"

namespace qzfastobjects::server_side {

using cookies::Cookies;

// A Str, else "".
std::string object_name(const Cookies& cookies);
std::string object_nickname(const Cookies& cookies);
std::string object_description(const Cookies& cookies);

// An integer, else none.
std::optional<WideInt> object_owner(const Cookies& cookies);

// An integer, else 0.
WideInt zvisid(const Cookies& cookies);
WideInt object_type_code(const Cookies& cookies);
WideInt session_id(const Cookies& cookies);
WideInt viewing_type(const Cookies& cookies);

// The name of the object type table for the stored code; "vok" for a code without a name
// (1, or one outside the table) and for a missing or non-integer value.
std::string_view object_type_name(const Cookies& cookies);

// True only for the boolean true.
bool officially_confirmed(const Cookies& cookies);

}  // namespace qzfastobjects::server_side
