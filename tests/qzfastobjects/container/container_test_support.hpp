#pragma once
// Spelling helpers shared by the container tests: errors as WireError::debug() text, so a
// table row reads "Invalid(\"...\")", "Truncated" or "ok".

#include <string>

#include "qzfastobjects/common/result.hpp"
#include "qzfastobjects/common/wire_error.hpp"
#include "tests/qzfastobjects/support/hex.hpp"

namespace qzfastobjects::container::testing {

using namespace qzfastobjects::testing;

template <class T>
std::string error_of(const common::Result<T, common::WireError>& result) {
    return result ? "ok" : result.error().debug();
}

inline common::Bytes text_bytes(std::string_view text) {
    return common::Bytes(text.begin(), text.end());
}

}  // namespace qzfastobjects::container::testing
