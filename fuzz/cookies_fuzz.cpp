// Cookie bytes as they arrive from a peer: the ingress check, every reader, and the two
// store edits. The first byte picks the key, the path and the new value; the rest are the
// cookie bytes.
//
// Readers never fail on damage that their contract reads as empty or absent. An edit that
// fails leaves the store's very buffer; an edit that succeeds gives bytes that pass the
// ingress check (for an fdmap, whenever the old bytes did), that decode whenever the old
// bytes did, and that keep every other top-level entry: byte for byte when the old bytes
// were an fdmap (its entries are copied, never re-encoded), as decoded values when they
// were a plain map (which an edit writes anew as an fdmap).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qzfastobjects/cookies/cookie_edits.hpp"
#include "qzfastobjects/cookies/cookie_entries.hpp"
#include "qzfastobjects/cookies/cookie_keys.hpp"
#include "qzfastobjects/cookies/cookie_path.hpp"
#include "qzfastobjects/cookies/decode_cookies.hpp"
#include "qzfastobjects/fdmap/fdmap_ext_payload.hpp"
#include "qzfastobjects/fdmap/verified_fdmap.hpp"
#include "qzfastobjects/serialization/encoder.hpp"
#include "qzfastobjects/serialization/wire_forms.hpp"

using namespace qzfastobjects;
using namespace qzfastobjects::cookies;
using serialization::Map;
using serialization::Value;

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

// Values compared by their encoding, so that a NaN equals itself.
std::optional<common::Bytes> encoding(const Value& value) {
    common::Bytes out;
    if (!serialization::encode_value(value, out, 0)) return std::nullopt;
    return out;
}

bool is_fdmap_form(const Cookies& store) {
    return !store.empty() && serialization::wire::is_ext_marker(store.bytes()[0]);
}

// The (key, value) bytes of every top-level entry but the first string key `key`.
std::optional<std::vector<std::pair<common::Bytes, common::Bytes>>> other_entry_bytes(const Cookies& store,
                                                                                     std::string_view key) {
    const auto payload = fdmap::fdmap_ext_payload(store.bytes());
    if (!payload) return std::nullopt;
    const auto map = fdmap::verify_fdmap(*payload);
    if (!map) return std::nullopt;
    const auto target = map->find(key);
    std::vector<std::pair<common::Bytes, common::Bytes>> out;
    for (std::size_t i = 0; i < map->size(); ++i) {
        if (target && *target == i) continue;
        out.emplace_back(common::Bytes(map->key(i).begin(), map->key(i).end()),
                         common::Bytes(map->value(i).begin(), map->value(i).end()));
    }
    return out;
}

// The decoded entries but the first string key `key`, encoded.
std::optional<common::Bytes> other_entries(const Map& entries, std::string_view key) {
    Map others;
    bool skipped = false;
    for (const auto& [k, v] : entries) {
        const auto* text = k.get_if<serialization::Str>();
        if (!skipped && text && text->text == key) {
            skipped = true;
            continue;
        }
        others.emplace_back(k, v);
    }
    return encoding(Value(std::move(others)));
}

void check_edit(const Cookies& before, const Cookies& after, bool edited, std::string_view first_key) {
    if (!edited) {
        check(after.shares_bytes_with(before));
        return;
    }
    check(!after.empty() && is_fdmap_form(after));
    // Only an fdmap edit copies entries unchecked, and it finds them checked on ingress.
    if (!is_fdmap_form(before) || decode_cookies_exact(before.bytes()))
        check(decode_cookies_exact(after.bytes()).has_value());
    const auto old_entries = cookies_edit_entries(before);
    const auto new_entries = decode_cookies(after.bytes());
    if (old_entries) check(new_entries.has_value());

    if (is_fdmap_form(before)) {
        const auto old_others = other_entry_bytes(before, first_key);
        check(old_others.has_value() && old_others == other_entry_bytes(after, first_key));
    } else if (old_entries && new_entries) {
        check(other_entries(*old_entries, first_key) == other_entries(*new_entries, first_key));
    }
}

Value value_for(std::uint8_t selector) {
    switch (selector % 3) {
        case 0: return Value(std::in_place_type<std::int64_t>, selector * 1000);
        case 1: return Value(serialization::Str{std::string(selector % 70, 'v')});
        default: return Value(Map{{Value(serialization::Str{"n"}), Value(true)}});
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::uint8_t selector = data[0];
    const Cookies store(common::Bytes(data + 1, data + size));

    static constexpr std::string_view kNames[] = {"a", "qz", "", "origin", "1"};
    const std::string_view first = kNames[selector % 5];
    const std::string_view path[] = {first, kNames[(selector / 5) % 5], kNames[(selector / 25) % 5]};
    const CookiePath two(path, 2), three(path, 3);

    // Readers: none may fail where its contract reads damage as empty or absent.
    (void)decode_cookies_exact(store.bytes());
    (void)decode_cookies(store.bytes());
    (void)cookies_entries(store);
    (void)cookie_keys(store);
    const auto field = store.field(first);
    const auto at_path = cookie_path_bytes(store.bytes(), CookiePath(path, 1));
    // A field the single-key reader finds is what the path reader finds.
    if (field && *field) check(at_path && encoding(*at_path) == encoding(**field));
    (void)cookie_path_bytes(store.bytes(), three);

    Cookies edited = store;
    check_edit(store, edited, cookie_set_field(edited, first, value_for(selector)).has_value(), first);
    edited = store;
    check_edit(store, edited, cookie_set_path(edited, selector & 0x80 ? three : two, value_for(selector)).has_value(),
               first);
    return 0;
}
