#pragma once
// One field of an fdmap, found from the directory alone: the lazy map view reads cookie
// fields this way, without stepping over the values before the one it wants.

#include <optional>
#include <string_view>

#include "qzfastobjects/common/bytes.hpp"
#include "qzfastobjects/fdmap/fdmap_directory.hpp"
#include "qzfastobjects/fdmap/fdmap_error.hpp"

namespace qzfastobjects::fdmap {

// The bytes of the value under the first entry whose key is a string with exactly these
// bytes, as a slice of the payload; none when no key matches. The whole directory is read
// even after a match, so damage anywhere in it fails every lookup; of the values, only the
// one found is stepped over. Errors: those of FdmapDirectoryReader, TooLarge for an offset
// beyond any position, Truncated or Invalid(reasons.value) for a damaged found value.
Result<std::optional<ByteSpan>, WireError> lookup_fdmap_value(ByteSpan payload, std::string_view key,
                                                              const DirectoryReasons& reasons = kFdmapReasons);

}  // namespace qzfastobjects::fdmap
