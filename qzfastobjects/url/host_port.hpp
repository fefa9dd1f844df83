#pragma once
// The host part of a URL (between "://" and the path): a name of host characters or any
// text in brackets, then an optional decimal port.

#include <cstdint>
#include <optional>
#include <string_view>

#include "qzfastobjects/common/result.hpp"
#include "qzfastobjects/url/url_error.hpp"

namespace qzfastobjects::url {

struct HostPort {
    std::string_view host;  // a slice of the input; brackets kept
    std::optional<std::uint64_t> port;
};

// The ASCII digits and letters, the at-sign, and "*", "-", ".", "<", ">", "_", "~".
bool is_host_char(char c);

// Every character of `digits` (which may be empty) an ASCII digit, and the whole an
// unsigned 64-bit value; leading zeros allowed.
std::optional<std::uint64_t> parse_port(std::string_view digits);

// Splits a non-empty host part. Fails with UrlError::InvalidHostname carrying `host_part`.
common::Result<HostPort, UrlError> split_host_port(std::string_view host_part);

}  // namespace qzfastobjects::url
