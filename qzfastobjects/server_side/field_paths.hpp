#pragma once
// The cookie key paths of the server-side fields: the object fields of the identity system
// under "qz" / "zvis", the client fields under "client", and the flag that lets an
// origin-shield domain count as "net".

#include <array>
#include <string_view>

namespace qzfastobjects::server_side::paths {

using Path2 = std::array<std::string_view, 2>;
using Path3 = std::array<std::string_view, 3>;

inline constexpr std::string_view kClient = "client";

inline constexpr Path3 kObjectName = {"qz", "zvis", "name"};
inline constexpr Path3 kObjectOwner = {"qz", "zvis", "owner"};
inline constexpr Path3 kZvisid = {"qz", "zvis", "zvisid"};
inline constexpr Path3 kObjectNickname = {"qz", "zvis", "nickname"};
inline constexpr Path3 kObjectType = {"qz", "zvis", "object_type"};
inline constexpr Path3 kSessionId = {"qz", "zvis", "session_id"};
inline constexpr Path3 kObjectDescription = {"qz", "zvis", "description"};
inline constexpr Path3 kViewingType = {"qz", "zvis", "viewing_type"};
inline constexpr Path3 kOfficiallyConfirmed = {"qz", "zvis", "of_conf"};

inline constexpr Path2 kClientDomain = {kClient, "domain"};
inline constexpr Path2 kClientType = {kClient, "client-type"};
// A two-item array: the address text and the port.
inline constexpr Path2 kRemoteAddr = {kClient, "remote_addr"};

inline constexpr Path3 kNetFlag = {"qz", "net", "qz"};

}  // namespace qzfastobjects::server_side::paths
