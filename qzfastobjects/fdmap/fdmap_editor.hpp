#pragma once
// Sets top-level fields of one fdmap: every stored entry is copied as bytes, the first
// entry whose string key is pending takes the new value, and pending keys that no entry
// has are appended in the order they were first set. The editor works on a verified map
// and takes each entry's value where the reader finds it, so an edit keeps every other
// field as the readers saw it before.

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "qzfastobjects/common/bytes.hpp"
#include "qzfastobjects/fdmap/fdmap_error.hpp"
#include "qzfastobjects/fdmap/verified_fdmap.hpp"
#include "qzfastobjects/serialization/value.hpp"

namespace qzfastobjects::fdmap {

using common::ByteSpan;
using common::Bytes;
using serialization::Value;

class FdmapEditor {
public:
    // The payload the map was verified from must stay alive and unchanged until apply.
    explicit FdmapEditor(VerifiedFdmap map) : map_(std::move(map)) {}

    // Sets a pending field. A key already pending takes the new value and keeps its place.
    void set(std::string key, Value value);

    std::size_t pending_count() const { return pending_.size(); }

    // One complete new fdmap extension value, canonical. Errors: "fdmap msgpack value" (a
    // value or key that cannot be encoded), TooLarge.
    Result<Bytes, WireError> apply() &&;

private:
    struct KeyHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
    };

    VerifiedFdmap map_;
    std::vector<std::pair<std::string, Value>> pending_;  // insertion order
    std::unordered_map<std::string, std::size_t, KeyHash, std::equal_to<>> index_;
};

}  // namespace qzfastobjects::fdmap
