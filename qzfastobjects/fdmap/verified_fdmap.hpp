#pragma once
// An fdmap payload that has been checked the way its readers read it: a well-formed
// directory, and under every entry one whole MessagePack value where its stored offset
// leads, no two values sharing bytes. The editors take only this, so they cannot disagree
// with the readers about which value belongs to which key, and only verify_fdmap makes
// one. It borrows the payload, which must outlive it.

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "qzfastobjects/common/bytes.hpp"
#include "qzfastobjects/fdmap/fdmap_directory.hpp"
#include "qzfastobjects/fdmap/fdmap_error.hpp"

namespace qzfastobjects::fdmap {

class VerifiedFdmap;

// Errors: Truncated (empty payload, short count or directory, an offset at or past the end,
// a value running past it), Invalid(`count_reason`) for a count above the payload length,
// "fdmap msgpack value", "fdmap values overlap". Nested fdmaps are not looked into: each
// level is verified when an edit or a decode reaches it.
Result<VerifiedFdmap, WireError> verify_fdmap(ByteSpan payload, std::string_view count_reason = kCountExceedsReason);

class VerifiedFdmap {
public:
    ByteSpan payload() const { return payload_; }
    const FdmapDirectory& directory() const { return directory_; }
    std::size_t size() const { return values_.size(); }
    ByteSpan key(std::size_t i) const { return key_bytes(payload_, directory_.entries[i]); }
    ByteSpan value(std::size_t i) const { return values_[i]; }

    // Index of the first entry whose key is a string with exactly these bytes.
    std::optional<std::size_t> find(std::string_view text) const { return find_fdmap_key(directory_.entries, text); }

    // Offsets canonical and the values filling the value region exactly, so that splicing
    // bytes into one value only moves the offsets after it. Holds for every payload that
    // validate_fdmap accepts.
    bool canonical() const { return canonical_; }

private:
    VerifiedFdmap(ByteSpan payload, FdmapDirectory directory)
        : payload_(payload), directory_(std::move(directory)) {}

    friend Result<VerifiedFdmap, WireError> verify_fdmap(ByteSpan payload, std::string_view count_reason);

    ByteSpan payload_;
    FdmapDirectory directory_;
    std::vector<ByteSpan> values_;  // in directory order
    bool canonical_ = false;
};

}  // namespace qzfastobjects::fdmap
