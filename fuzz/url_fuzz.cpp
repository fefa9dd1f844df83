// Any text either parses into a URL whose full text reads back as the same parts (up to the
// documented exceptions), or is refused leaving a target URL exactly as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "qzfastobjects/url/url.hpp"
#include "tests/qzfastobjects/url/url_round_trip.hpp"

namespace url = qzfastobjects::url;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const auto parsed = url::Url::parse(text);
    if (parsed.has_value()) {
        if (!url::testing::round_trip_fault(*parsed).empty()) std::abort();
        for (unsigned mask = 0; mask <= 0x7F; mask += 0x11) (void)parsed->build(static_cast<url::UrlPartFlags>(mask));
        (void)url::hostname(*parsed);
    }

    // set_url on a URL with every part set: all or nothing.
    static const url::Url target = *url::Url::parse("t~r~s://[::1]:80/a?x=1&y=[2]#f");
    url::Url updated = target;
    const auto set = updated.set_url(text);
    if (set.has_value() != parsed.has_value()) std::abort();
    if (!set.has_value() && !(updated == target)) std::abort();
    if (set.has_value()) {
        url::Url expected = *parsed;
        if (!parsed->hostname) {  // a host-less file URL keeps the target's host
            expected.hostname = target.hostname;
            expected.port = target.port;
            expected.is_ip = target.is_ip;
        }
        if (!(updated == expected)) std::abort();
    }

    if (!text.empty()) (void)url::split_host_port(text);
    (void)url::ipv6_with_port_to_ipv6_and_port(text);
    (void)url::ipv4_with_port_to_ipv6_with_port(text);
    return 0;
}
