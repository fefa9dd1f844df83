#pragma once
// The client type codes that assembly_server assigns and the client readers name.

#include <cstdint>
#include <optional>
#include <string_view>

#include "qzfastobjects/server_side/wide_int.hpp"

namespace qzfastobjects::server_side {

enum class ClientType : std::int64_t {
    Qz = 0,
    Net = 1,
    Server = 2,
    // 3 is reserved: it has no name and is never assigned.
    Client = 4,
    Local = 5,
};

// The name a client without a readable code goes by.
inline constexpr std::string_view kDefaultClientTypeName = "net";

// "qz", "net", "server", "client", "local" for 0, 1, 2, 4, 5; none for 3 and every other code.
std::optional<std::string_view> client_type_name_of(WideInt code);

}  // namespace qzfastobjects::server_side
