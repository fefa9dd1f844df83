/*
 * Holds query parameters as a vector of key/value pairs in first-seen order, searched linearly.
 * parse_query fills it from query text and switches to a hash index once it holds 32 keys, and
 * write_query turns it back into text.
 */
#include "qzfastobjects/url/url_params.hpp"

#include <algorithm>
#include <unordered_map>

namespace qzfastobjects::url {

namespace {

template <class Entries>
auto find_entry(Entries& entries, std::string_view key) {
    // Keys compare byte for byte and the first match wins; set keeps keys unique.
    return std::find_if(entries.begin(), entries.end(), [key](const auto& entry) { return entry.first == key; });
}

}  // namespace

const ParamValue* UrlParams::get(std::string_view key) const {
    const auto it = find_entry(entries_, key);
    return it == entries_.end() ? nullptr : &it->second;
}

ParamValue* UrlParams::get(std::string_view key) {
    const auto it = find_entry(entries_, key);
    return it == entries_.end() ? nullptr : &it->second;
}

void UrlParams::set(std::string_view key, ParamValue value) {
    // Replacing in place keeps a key's first position, so "a=1&b=2&a=3" leaves a before b, with a
    // holding 3.
    if (ParamValue* existing = get(key)) {
        *existing = std::move(value);
        return;
    }
    entries_.emplace_back(std::string(key), std::move(value));
}

bool UrlParams::remove(std::string_view key) {
    const auto it = find_entry(entries_, key);
    if (it == entries_.end()) return false;
    entries_.erase(it);
    return true;
}

UrlParams UrlParams::parse_query(std::string_view query) {
    // Short queries search the list; long ones index their keys, so that hostile input with
    // many distinct keys stays linear.
    constexpr std::size_t kIndexFrom = 32;
    UrlParams params;
    // Capped at 32 so a query of many "&" cannot reserve a large vector up front; past that the
    // vector grows as needed.
    params.entries_.reserve(std::min<std::size_t>(kIndexFrom, 1 + std::count(query.begin(), query.end(), '&')));
    std::unordered_map<std::string, std::size_t> index;
    while (!query.empty()) {
        const std::size_t amp = query.find('&');
        const std::string_view piece = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        // Empty pieces, as in "a&&b" or a trailing "&", add nothing.
        if (piece.empty()) continue;
        const std::size_t eq = piece.find('=');
        const std::string_view key = piece.substr(0, eq);
        // A piece without "=" is a bare key with None; "k=" passes the empty text to
        // parse_param_value.
        ParamValue value = eq == std::string_view::npos ? ParamValue::none() : parse_param_value(piece.substr(eq + 1));
        if (params.size() < kIndexFrom) {
            params.set(key, std::move(value));
            // The index is built once, when the 32nd distinct key arrives. From then on set is
            // bypassed, since its linear search would make many keys quadratic.
            if (params.size() == kIndexFrom)
                for (std::size_t i = 0; i < params.size(); ++i) index.emplace(params.entries_[i].first, i);
            continue;
        }
        const auto [it, inserted] = index.try_emplace(std::string(key), params.size());
        if (inserted) {
            params.entries_.emplace_back(std::string(key), std::move(value));
        } else {
            params.entries_[it->second].second = std::move(value);
        }
    }
    return params;
}

void UrlParams::write_query(std::string& out) const {
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (i != 0) out.push_back('&');
        out += entries_[i].first;
        entries_[i].second.write_assignment(out);
    }
}

}  // namespace qzfastobjects::url
