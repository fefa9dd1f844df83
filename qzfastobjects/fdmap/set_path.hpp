#pragma once
// Setting the value at a key path inside cookie bytes. Segments match string keys only,
// byte for byte, the first match at each level winning. The input is never changed; the
// result is the complete new cookie bytes, one fdmap extension value.

#include <optional>
#include <span>
#include <string_view>

#include "qzfastobjects/common/bytes.hpp"
#include "qzfastobjects/fdmap/fdmap_error.hpp"
#include "qzfastobjects/fdmap/verified_fdmap.hpp"
#include "qzfastobjects/serialization/value.hpp"

namespace qzfastobjects::fdmap {

using common::ByteSpan;
using common::Bytes;
using serialization::Value;

// The path editors' reason for an entry count that the payload cannot hold.
inline constexpr std::string_view kSetPathCountReason = "set_path: fdmap count exceeds payload";

// `bytes` are empty (an empty map) or one fdmap extension value; paths have two or more
// segments in practice. When the top level holds the first segment and the rest of the
// path runs through plain maps, the new value is spliced into the stored bytes and only
// the top-level offsets after it are rewritten; every other edit is rebuilt level by level
// (set_path_fdmap_level). Bytes must hold exactly the one value their extension header
// declares, and the top level is verified before anything is edited. Errors: "set_path: not
// an ext" for bytes that open no extension, and those of the routines below.
Result<Bytes, WireError> fdmap_set_path(ByteSpan bytes, std::span<const std::string_view> segments,
                                        const Value& value);

// Rebuilds one fdmap level, `bytes` being exactly one fdmap extension value: the first
// string key equal to segments[0] takes set_path_map_level of its value, or a new entry
// with that key is appended. Each fdmap level on the path is verified (verify_fdmap) before
// it is rebuilt, so values are taken where the readers find them. Errors: "set_path: empty
// segment", "not an fdmap ext", "fdmap msgpack value", Truncated, "set_path: fdmap count
// exceeds payload", "fdmap values overlap", "set_path: fdmap key", "fdmap nesting too deep"
// (an fdmap more than 32 levels below the first), TooLarge.
Result<Bytes, WireError> set_path_fdmap_level(ByteSpan bytes, std::span<const std::string_view> segments,
                                              const Value& value);

// The same step on a top level already verified: the new complete extension value.
Result<Bytes, WireError> set_path_verified_level(const VerifiedFdmap& level, std::span<const std::string_view> segments,
                                                 const Value& value);

// The new bytes of one value slot (none for a missing key) once the path below it is set:
// the encoded value when no segment is left; a plain map edited in place (a missing key
// appended under a header counting one more); an fdmap rebuilt; anything else replaced by
// one-entry maps down to the value. Errors as above, plus "set_path: map key" and
// "set_path: msgpack map count exceeds slice".
Result<Bytes, WireError> set_path_map_level(std::optional<ByteSpan> slot, std::span<const std::string_view> segments,
                                            const Value& value);

}  // namespace qzfastobjects::fdmap
