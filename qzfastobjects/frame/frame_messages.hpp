#pragma once
// The error of every frame header reader and writer, and the reasons of the
// WireError::Invalid values they give; the reasons reach Python verbatim after
// "invalid wire data: ".

#include <string_view>

#include "qzfastobjects/common/result.hpp"
#include "qzfastobjects/common/wire_error.hpp"

namespace qzfastobjects::frame {

using common::Result;
using common::Unexpected;
using common::WireError;

inline constexpr std::string_view kUnsupportedVersion = "Unsupported version";  // decoders read version 0 only
inline constexpr std::string_view kVersionRange = "version must be 0..3";       // the writers' two bits
// An unassigned code when reading; an explicit name above 255 bytes when writing.
inline constexpr std::string_view kBadTransport = "transport";
inline constexpr std::string_view kBadMethod = "method";
inline constexpr std::string_view kBadRoute = "route";

}  // namespace qzfastobjects::frame
