/*
 * Reads the object fields under "qz" / "zvis" from a request's cookies, each call decoding only
 * its own path. The two helpers turn a missing or ill-typed value into "" or 0.
 */
#include "qzfastobjects/server_side/object_fields.hpp"

#include "qzfastobjects/server_side/cookie_reads.hpp"
#include "qzfastobjects/server_side/field_paths.hpp"
#include "qzfastobjects/zvis/object_types.hpp"

namespace qzfastobjects::server_side {
namespace {

std::string text_or_empty(const RsQzRequest& request, cookies::CookiePath path) {
    return read_text(request.cookies, path).value_or("");
}

WideInt integer_or_zero(const RsQzRequest& request, cookies::CookiePath path) {
    return read_integer(request.cookies, path).value_or(0);
}

}  // namespace

std::string object_name(const RsQzRequest& request) { return text_or_empty(request, paths::kObjectName); }
std::string object_nickname(const RsQzRequest& request) { return text_or_empty(request, paths::kObjectNickname); }
std::string object_description(const RsQzRequest& request) { return text_or_empty(request, paths::kObjectDescription); }

std::optional<WideInt> object_owner(const RsQzRequest& request) {
    // Kept as an optional so that a stored owner of 0 stays distinguishable from no owner at all.
    return read_integer(request.cookies, paths::kObjectOwner);
}

WideInt zvisid(const RsQzRequest& request) { return integer_or_zero(request, paths::kZvisid); }
WideInt object_type_code(const RsQzRequest& request) { return integer_or_zero(request, paths::kObjectType); }
WideInt session_id(const RsQzRequest& request) { return integer_or_zero(request, paths::kSessionId); }
WideInt viewing_type(const RsQzRequest& request) { return integer_or_zero(request, paths::kViewingType); }

std::string_view object_type_name(const RsQzRequest& request) {
    constexpr std::string_view kDefault = "vok";
    // An unsigned code above INT64_MAX, such as UInt 2^63, fails as_int64 and gives "vok" without
    // a table lookup.
    const auto code = as_int64(object_type_code(request));
    if (!code) return kDefault;
    return zvis::zvis_object_type_name(*code).value_or(kDefault);
}

bool officially_confirmed(const RsQzRequest& request) {
    const auto value = read_path(request.cookies, paths::kOfficiallyConfirmed);
    // Only a stored boolean counts; Int 1 or the text "true" read as false.
    return value && value->is<bool>() && value->as<bool>();
}

}  // namespace qzfastobjects::server_side
