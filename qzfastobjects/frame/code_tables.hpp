#pragma once
// The names a request frame shrinks to a flag bit (the base names) or to a small code (the
// common names). The rows carry the codes that the Python layer's vocabulary tables use;
// on the wire each code travels plus one, so that 0 can mean "no code". The vocabulary
// tables read these same arrays.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace qzfastobjects::frame {

struct NameCode {
    std::string_view name;
    std::uint8_t code;
};

inline constexpr std::string_view kBaseTransport = "qz:quik:real";
inline constexpr std::string_view kBaseMethod = "get";
inline constexpr std::string_view kBaseRoute = "api";

inline constexpr std::array<NameCode, 3> kCommonTransports{{
    {"qz:quik:dev", 0},
    {"qz:raw:dev", 1},
    {"qz:quik:net", 2},
}};

inline constexpr std::array<NameCode, 7> kCommonMethods{{
    {"get", 0},
    {"post", 1},
    {"put", 2},
    {"delete", 3},
    {"patch", 4},
    {"qz:sys", 7},
    {"del", 8},
}};

inline constexpr std::array<NameCode, 1> kCommonRoutes{{
    {"qz:net", 0},
}};

// The wire code (table code + 1) of `name`, matched byte for byte; none for other names.
constexpr std::optional<std::uint8_t> wire_code_of(std::span<const NameCode> table, std::string_view name) {
    for (const NameCode& row : table)
        if (row.name == name) return static_cast<std::uint8_t>(row.code + 1);
    return std::nullopt;
}

// The name a wire code stands for; none for codes the table does not assign (0 included).
constexpr std::optional<std::string_view> name_of_wire_code(std::span<const NameCode> table, unsigned wire_code) {
    for (const NameCode& row : table)
        if (row.code + 1u == wire_code) return row.name;
    return std::nullopt;
}

}  // namespace qzfastobjects::frame
