#pragma once
// Readers of the object fields of the identity system that a request's cookies carry at
// "qz" / "zvis" / field. Each decodes only its own value straight from the raw bytes and
// never fails: absent, damaged or ill-typed values give the defaults below.

#include <optional>
#include <string>
#include <string_view>

#include "qzfastobjects/message/rs_qz_request.hpp"
#include "qzfastobjects/server_side/wide_int.hpp"

namespace qzfastobjects::server_side {

using message::RsQzRequest;

// A Str, else "".
std::string object_name(const RsQzRequest& request);
std::string object_nickname(const RsQzRequest& request);
std::string object_description(const RsQzRequest& request);

// An integer, else none.
std::optional<WideInt> object_owner(const RsQzRequest& request);

// An integer, else 0.
WideInt zvisid(const RsQzRequest& request);
WideInt object_type_code(const RsQzRequest& request);
WideInt session_id(const RsQzRequest& request);
WideInt viewing_type(const RsQzRequest& request);

// The name of the object type table for the stored code; "vok" for a code without a name
// (1, or one outside the table) and for a missing or non-integer value.
std::string_view object_type_name(const RsQzRequest& request);

// True only for the boolean true.
bool officially_confirmed(const RsQzRequest& request);

}  // namespace qzfastobjects::server_side
