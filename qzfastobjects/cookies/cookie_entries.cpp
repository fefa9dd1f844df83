/*
 * Edits cookie entry lists and writes them back as fdmap-form stores. Keys are found by
 * find_value, which scans in order and stops at the first string key equal byte for byte, so later
 * duplicates are never touched. An edit walks nested maps with cookies_get_or_insert_map, sets the
 * leaf with cookies_insert, and then hands the whole list to encode_cookies_fdmap, which checks
 * its own output before returning a store.
 */
#include "qzfastobjects/cookies/cookie_entries.hpp"

#include <utility>

#include "qzfastobjects/cookies/decode_cookies.hpp"
#include "qzfastobjects/fdmap/decode_fdmap.hpp"
#include "qzfastobjects/serialization/ext_code.hpp"

namespace qzfastobjects::cookies {
namespace {

bool key_is(const Value& key, std::string_view text) {
    const auto* str = key.get_if<serialization::Str>();
    return str != nullptr && str->text == text;
}

Value* find_value(Map& entries, std::string_view key) {
    for (auto& [k, v] : entries)
        if (key_is(k, key)) return &v;
    return nullptr;
}

Value str_key(std::string_view key) { return Value(serialization::Str{std::string(key)}); }

}  // namespace

void cookies_insert(Map& entries, std::string_view key, Value value) {
    if (Value* found = find_value(entries, key)) {
        *found = std::move(value);
        return;
    }
    entries.emplace_back(str_key(key), std::move(value));
}

Result<Map*, WireError> cookies_get_or_insert_map(Map& entries, std::string_view key) {
    Value* found = find_value(entries, key);
    if (found == nullptr) {
        entries.emplace_back(str_key(key), Value(Map{}));
        return &entries.back().second.as<Map>();
    }
    // QZ_TRY returns before the assignment when decoding fails, so a damaged embedded fdmap leaves
    // the slot as it was.
    if (const auto* ext = found->get_if<serialization::Ext>(); ext && ext->code == serialization::ext_code::kFdmap) {
        Value decoded = QZ_TRY(fdmap::decode_fdmap_entries(ext->payload));
        *found = std::move(decoded);
    } else if (!found->is<Map>()) {
        *found = Value(Map{});
    }
    return &found->as<Map>();
}

Result<Cookies, WireError> encode_cookies_fdmap(Map entries) {
    // No entries give zero bytes, not an empty fdmap.
    if (entries.empty()) return Cookies();
    Bytes out;
    QZ_TRY(fdmap::encode_fdmap_ext(entries, out));
    QZ_TRY(decode_cookies_exact(out));
    return Cookies(std::move(out));
}

Result<Cookies, WireError> encode_cookies_encoded(const fdmap::FdmapEncodedEntries& entries) {
    if (entries.ends.empty()) return Cookies();
    Bytes out;
    QZ_TRY(fdmap::write_fdmap_ext_from_encoded(entries, out));
    return Cookies(std::move(out));
}

}  // namespace qzfastobjects::cookies
