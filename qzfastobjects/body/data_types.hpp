#pragma once
// The kinds of data a body may carry, by the codes the framework's Python layer uses to
// tag them. Code 0 is not a kind.

#include <array>
#include <cstdint>
#include <string_view>

namespace qzfastobjects::body {

struct DataTypeCode {
    std::string_view name;
    std::uint8_t code;
};

inline constexpr std::array<DataTypeCode, 5> kDataTypes = {{
    {"static", 1},
    {"api", 2},
    {"img", 3},
    {"fat", 4},
    {"stream", 5},
}};

}  // namespace qzfastobjects::body
