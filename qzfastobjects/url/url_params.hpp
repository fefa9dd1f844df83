#pragma once
// The query parameters of a URL in their first-seen order. Keys are exact texts: nothing is
// decoded or folded, and a key appears once.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "qzfastobjects/url/param_value.hpp"

namespace qzfastobjects::url {

class UrlParams {
public:
    using Entry = std::pair<std::string, ParamValue>;

    // The value of the entry named `key`, byte for byte, or null.
    const ParamValue* get(std::string_view key) const;
    ParamValue* get(std::string_view key);
    // A key already present keeps its position and takes the new value; a new key goes last.
    void set(std::string_view key, ParamValue value);
    // Removes the entry named `key`, keeping the order of the rest; false when there is none.
    bool remove(std::string_view key);
    void clear() { entries_.clear(); }

    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }
    const std::vector<Entry>& entries() const { return entries_; }

    // Reads a query text: pieces separated by "&" (empty ones skipped), each "key=value" with
    // the value read by parse_param_value, or a bare key with the None value. A repeated key
    // keeps its first position and takes the last value. Nothing is decoded; "+" stays "+".
    static UrlParams parse_query(std::string_view query);
    // Appends the entries joined by "&", each the key and its ParamValue::write_assignment.
    void write_query(std::string& out) const;

    friend bool operator==(const UrlParams&, const UrlParams&) = default;

private:
    std::vector<Entry> entries_;
};

}  // namespace qzfastobjects::url
