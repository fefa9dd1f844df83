#include "qzfastobjects/server_side/object_fields.hpp"

#include "qzfastobjects/server_side/cookie_reads.hpp"
#include "qzfastobjects/server_side/field_paths.hpp"
#include "qzfastobjects/zvis/object_types.hpp"

namespace qzfastobjects::server_side {

std::string object_name(const Cookies& cookies) { return read_text(cookies, paths::kObjectName).value_or(""); }

std::string object_nickname(const Cookies& cookies) {
    return read_text(cookies, paths::kObjectNickname).value_or("");
}

std::string object_description(const Cookies& cookies) {
    return read_text(cookies, paths::kObjectDescription).value_or("");
}

std::optional<WideInt> object_owner(const Cookies& cookies) { return read_integer(cookies, paths::kObjectOwner); }

WideInt zvisid(const Cookies& cookies) { return read_integer(cookies, paths::kZvisid).value_or(0); }

WideInt object_type_code(const Cookies& cookies) { return read_integer(cookies, paths::kObjectType).value_or(0); }

WideInt session_id(const Cookies& cookies) { return read_integer(cookies, paths::kSessionId).value_or(0); }

WideInt viewing_type(const Cookies& cookies) { return read_integer(cookies, paths::kViewingType).value_or(0); }

std::string_view object_type_name(const Cookies& cookies) {
    constexpr std::string_view kDefault = "vok";
    const auto code = as_int64(object_type_code(cookies));
    if (!code) return kDefault;
    return zvis::zvis_object_type_name(*code).value_or(kDefault);
}

bool officially_confirmed(const Cookies& cookies) {
    const auto value = read_path(cookies, paths::kOfficiallyConfirmed);
    return value && value->is<bool>() && value->as<bool>();
}

}  // namespace qzfastobjects::server_side
