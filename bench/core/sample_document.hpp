/*
 * Builds one fixed map value of scalars, a twelve-entry tag array, twenty nested event maps and a
 * binary blob, and hands out a const reference to it. The two helpers wrap a string or a 64-bit
 * integer in a Value so the builder lines stay short. The value is built on the first call to
 * sample_document and reused by every later call.
 */
#pragma once
// The ~1 KB document the body and message benchmarks carry: a user record with a few nested
// parts, so both compare their containers against MessagePack of the same value.

#include <cstdint>
#include <string>

#include "qzfastobjects/serialization/value.hpp"

namespace qzfastobjects::bench {

namespace ser = qzfastobjects::serialization;

inline ser::Value text(std::string s) { return ser::Value(ser::Str{std::move(s)}); }
inline ser::Value integer(std::int64_t v) { return ser::Value(std::in_place_type<std::int64_t>, v); }

inline const ser::Value& sample_document() {
    // A function-local static set by an immediately invoked lambda: it is built once, even with
    // concurrent first callers, so no benchmark times its construction.
    static const ser::Value doc = [] {
        ser::Map root;
        // Map entries are added with emplace_back, so the keys keep the order written here.
        root.emplace_back(text("id"), integer(918'273'645));
        root.emplace_back(text("name"), text("Ada Lovelace"));
        root.emplace_back(text("email"), text("ada@example.org"));
        root.emplace_back(text("active"), ser::Value(true));
        root.emplace_back(text("score"), ser::Value(97.25));
        ser::Array tags;
        for (int i = 0; i < 12; ++i) tags.push_back(text("tag-" + std::to_string(i)));
        root.emplace_back(text("tags"), ser::Value(std::move(tags)));
        ser::Array events;
        // Odd i gives "login" and even i gives "logout". The ok field is false when i is a
        // multiple of three, which is 7 of the 20 events. The timestamp's second field and the
        // ip's last octet both step with i.
        for (int i = 0; i < 20; ++i)
            events.push_back(ser::Value(ser::Map{{text("at"), ser::Value(ser::Timestamp{0, 1'700'000'000 + i})},
                                                 {text("kind"), text(i % 2 ? "login" : "logout")},
                                                 {text("ip"), text("10.0.0." + std::to_string(i))},
                                                 {text("ok"), ser::Value(i % 3 != 0)}}));
        root.emplace_back(text("events"), ser::Value(std::move(events)));
        // 128 bytes, every one 0x5A.
        root.emplace_back(text("avatar"), ser::Value(ser::Bin{ser::Bytes(128, 0x5A)}));
        return ser::Value(std::move(root));
    }();
    return doc;
}

}  // namespace qzfastobjects::bench
