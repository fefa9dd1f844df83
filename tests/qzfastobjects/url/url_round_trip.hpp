#pragma once
// What the full text of a parsed URL reads back as: the same parts, except that an empty
// transport or route comes back absent, a host with a port comes back with is_ip set, and
// each query value comes back as whatever its written text reads as ("5" written from a
// text reads as an integer, an infinite float written "inf" as a text); an entry with an
// empty key and the None value (from "?=None") writes nothing and is gone. Shared by the
// property test and the fuzz target.

#include <string>

#include "qzfastobjects/url/url.hpp"

namespace qzfastobjects::url::testing {

inline void drop_empty_links(Url& url) {
    if (url.transport && url.transport->empty()) url.transport.reset();
    if (url.route && url.route->empty()) url.route.reset();
}

inline Url expected_after_round_trip(Url url) {
    drop_empty_links(url);
    if (url.port) url.is_ip = true;
    UrlParams params;
    for (const auto& [key, value] : url.params) {
        std::string written;
        value.write_assignment(written);
        if (key.empty() && written.empty()) continue;
        params.set(key, written.empty() ? ParamValue::none() : parse_param_value(std::string_view(written).substr(1)));
    }
    url.params = std::move(params);
    return url;
}

// Empty when `url` survives writing and reading back; else what went wrong.
inline std::string round_trip_fault(const Url& url) {
    const std::string text = url.build(UrlPartFlags::All);
    auto back = Url::parse(text);
    if (!back.has_value()) return "written text '" + text + "' fails: " + back.error().fmt();
    drop_empty_links(*back);
    if (!(*back == expected_after_round_trip(url))) return "written text '" + text + "' reads back different parts";
    return {};
}

}  // namespace qzfastobjects::url::testing
