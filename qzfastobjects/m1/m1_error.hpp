#pragma once
// The one error of the m1 cipher. Its texts reach Python verbatim as ValueError messages,
// and they deliberately never say which layer or which check failed.

#include <cstdint>
#include <string_view>

namespace qzfastobjects::m1 {

enum class M1Error : std::uint8_t {
    AuthenticationFailed = 0,  // wrong key, altered/short blob, a layer's length limit
    BadNonceLength = 1,
};

std::string_view message(M1Error error);

}  // namespace qzfastobjects::m1
