/*
 * Table tests for Url cover several areas: parsing into transport, route, scheme, hostname, port,
 * path, query parameters and fragment; the error kind and message for refused texts; writing back
 * with build, write_wire and fmt; set_url; UrlParams; and the IPv4/IPv6 host-text helpers. Each
 * show overload renders a value or a whole Url as one compact line. parsed and written reduce a
 * text to that line, or to its written form, or to "error: " plus the message, so a table row
 * compares the whole outcome as one string. Written texts also go through round_trip_fault, which
 * requires them to parse back to the expected parts.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qzfastobjects/url/float_text.hpp"
#include "qzfastobjects/url/url.hpp"
#include "url_round_trip.hpp"

namespace qzfastobjects::url {
namespace {

// Absent prints "-" and present prints in quotes, so an empty part ('') and a missing one stay
// distinct.
std::string show(const std::optional<std::string>& text) { return text ? "'" + *text + "'" : "-"; }

// Bool prints as True or False; other kinds print as the kind name followed by the payload.
std::string show(const ParamValue& v) {
    switch (v.kind()) {
        case ParamValue::Kind::None: return "None";
        case ParamValue::Kind::Bool: return *v.if_bool() ? "True" : "False";
        case ParamValue::Kind::Int: return "Int " + std::to_string(*v.if_int());
        case ParamValue::Kind::Float: return "Float " + param_value_to_text(*v.if_float());
        case ParamValue::Kind::Str: return "Str '" + *v.if_str() + "'";
        case ParamValue::Kind::Literal: return "Literal '" + *v.if_literal() + "'";
    }
    return "?";
}

// Every part in field order, compact enough for a table row.
std::string show(const Url& u) {
    std::string out = "t=" + show(u.transport) + " r=" + show(u.route) + " s='" + u.scheme + "' h=" + show(u.hostname);
    out += " port=" + (u.port ? std::to_string(*u.port) : std::string("-"));
    out += " path='" + u.path + "' q={";
    // Each entry ends with ", ", so an empty query prints as "{}" and a one-entry query as "{'x':
    // ..., }".
    for (const auto& [key, value] : u.params) out += "'" + key + "': " + show(value) + ", ";
    // is_ip shows only as a trailing " ip", so rows without it expect is_ip to be false.
    out += "} f=" + show(u.fragment) + (u.is_ip ? " ip" : "");
    return out;
}

// An error result turns into "error: " plus the formatted message, so one string comparison covers
// both success and failure.
std::string parsed(std::string_view text) {
    auto url = Url::parse(text);
    return url.has_value() ? show(*url) : "error: " + url.error().fmt();
}

// Writes all parts of a parsed URL, with the same error form as parsed.
std::string written(std::string_view text) {
    auto url = Url::parse(text);
    return url.has_value() ? url->build(UrlPartFlags::All) : "error: " + url.error().fmt();
}

TEST(UrlParse, ReadsEveryPartAsWritten) {
    const struct {
        const char* text;
        const char* parts;
    } cases[] = {
        {"qz://h", "t=- r=- s='qz' h='h' port=- path='/' q={} f=-"},
        {"://h/x", "t=- r=- s='qz' h='h' port=- path='/x' q={} f=-"},
        {"HTTP://Host.EXAMPLE/A/B", "t=- r=- s='HTTP' h='Host.EXAMPLE' port=- path='/A/B' q={} f=-"},
        // The protocol chain: "~~" first, then one or two "~".
        {"a~b~~c://h", "t='a~b' r=- s='c' h='h' port=- path='/' q={} f=-"},
        {"r~s://h", "t=- r='r' s='s' h='h' port=- path='/' q={} f=-"},
        {"t~r~s://h", "t='t' r='r' s='s' h='h' port=- path='/' q={} f=-"},
        {"~qz://h", "t=- r='' s='qz' h='h' port=- path='/' q={} f=-"},
        {"~r~://h", "t='' r='r' s='qz' h='h' port=- path='/' q={} f=-"},
        {"~~://h", "t='' r=- s='qz' h='h' port=- path='/' q={} f=-"},
        {"t~~a~b://h", "t='t' r=- s='a~b' h='h' port=- path='/' q={} f=-"},
        // Hosts: names, brackets, ports; a host with a port is held in IPv6 form.
        {"qz://a@b.c-d_e~f<g>*/", "t=- r=- s='qz' h='a@b.c-d_e~f<g>*' port=- path='/' q={} f=-"},
        {"qz://[::1]:80/a?x=1#f", "t=- r=- s='qz' h='::1' port=80 path='/a' q={'x': Int 1, } f='f' ip"},
        {"qz://127.0.0.1:80/", "t=- r=- s='qz' h='::1' port=80 path='/' q={} f=-"},
        {"qz://h:443/", "t=- r=- s='qz' h='::ffff:h' port=443 path='/' q={} f=-"},
        {"qz://[h]/", "t=- r=- s='qz' h='::ffff:h' port=- path='/' q={} f=- ip"},
        {"qz://[127.0.0.1]", "t=- r=- s='qz' h='::1' port=- path='/' q={} f=- ip"},
        {"qz://[a b]/", "t=- r=- s='qz' h='::ffff:a b' port=- path='/' q={} f=- ip"},
        {"qz://h:00080/", "t=- r=- s='qz' h='::ffff:h' port=80 path='/' q={} f=-"},
        {"qz://h:18446744073709551615", "t=- r=- s='qz' h='::ffff:h' port=18446744073709551615 path='/' q={} f=-"},
        {"qz://[::1]:0", "t=- r=- s='qz' h='::1' port=0 path='/' q={} f=- ip"},
        // file without a host; lib, whose text holds no host at all.
        {"file:///x", "t=- r=- s='file' h=- port=- path='/x' q={} f=-"},
        {"file://?a", "t=- r=- s='file' h=- port=- path='/' q={'a': None, } f=-"},
        {"file://h/x", "t=- r=- s='file' h='h' port=- path='/x' q={} f=-"},
        {"lib://pkg/mod?v=2", "t=- r=- s='lib' h='qzlib' port=- path='pkg/mod' q={'v': Int 2, } f=-"},
        {"lib:///x", "t=- r=- s='lib' h='qzlib' port=- path='/x' q={} f=-"},
        {"lib://?v", "t=- r=- s='lib' h='qzlib' port=- path='' q={'v': None, } f=-"},
        {"LIB://pkg/mod", "t=- r=- s='LIB' h='pkg' port=- path='/mod' q={} f=-"},
        // Query: first position, last value; nothing decoded; pieces split at the first "=".
        {"qz://h/?a=1&&a=2&b", "t=- r=- s='qz' h='h' port=- path='/' q={'a': Int 2, 'b': None, } f=-"},
        {"qz://h/?x=a+b%20c&y=%41",
         "t=- r=- s='qz' h='h' port=- path='/' q={'x': Str 'a+b%20c', 'y': Str '%41', } f=-"},
        {"qz://h/?=5&k=a=b&e=",
         "t=- r=- s='qz' h='h' port=- path='/' q={'': Int 5, 'k': Str 'a=b', 'e': Str '', } f=-"},
        {"qz://h?q=1.5", "t=- r=- s='qz' h='h' port=- path='/' q={'q': Float 1.5, } f=-"},
        {"qz://h/p?a?b=c", "t=- r=- s='qz' h='h' port=- path='/p' q={'a?b': Str 'c', } f=-"},
        // Fragment: everything after the first "#"; an empty one is none.
        {"qz://h#", "t=- r=- s='qz' h='h' port=- path='/' q={} f=-"},
        {"qz://h/#f?x=1#g", "t=- r=- s='qz' h='h' port=- path='/' q={} f='f?x=1#g'"},
        {"qz://h/a://b", "t=- r=- s='qz' h='h' port=- path='/a://b' q={} f=-"},
    };
    for (const auto& c : cases) EXPECT_EQ(parsed(c.text), c.parts) << c.text;
}

// Each message carries the offending piece: the whole text for a missing "://" or host, the chain
// before "://" for a bad chain, and the host with its port for a bad host. Ports must be plain
// digits up to 2^64 - 1, so a sign, a second colon or 2^64 is refused.
TEST(UrlParse, RefusesWithTheMessageNamingTheFault) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"", "Invalid URL: "},
        {"h", "Invalid URL: h"},
        {"qz://", "Invalid URL: qz://"},
        {"lib://", "Invalid URL: lib://"},
        {"qz:/h", "Invalid URL: qz:/h"},
        {"a~b~c~d://h", "Invalid protocol chain: a~b~c~d"},
        {"~a~b~://h", "Invalid protocol chain: ~a~b~"},
        {"a~b~c~://", "Invalid URL: a~b~c~://"},  // the "://" check comes first
        {"qz:///x", "Missing hostname in URL: qz:///x"},
        {"qz://?a=1", "Missing hostname in URL: qz://?a=1"},
        {"qz://#f", "Missing hostname in URL: qz://#f"},
        {"qz://h h/", "Invalid hostname: h h"},
        {"qz://h:/", "Invalid hostname: h:"},
        {"qz://h:+80/", "Invalid hostname: h:+80"},
        {"qz://h:-1/", "Invalid hostname: h:-1"},
        {"qz://h:8a/", "Invalid hostname: h:8a"},
        {"qz://h:1:2/", "Invalid hostname: h:1:2"},
        {"qz://h:18446744073709551616/", "Invalid hostname: h:18446744073709551616"},
        {"qz://:80/", "Invalid hostname: :80"},
        {"qz://%41/", "Invalid hostname: %41"},
        {"qz://h\xc3\xa9/", "Invalid hostname: h\xc3\xa9"},
        {"qz://[]/", "Invalid hostname: []"},
        {"qz://[/", "Invalid hostname: ["},
        {"qz://[::1/", "Invalid hostname: [::1"},
        {"qz://[::1]x/", "Invalid hostname: [::1]x"},
        {"qz://[::1]:/", "Invalid hostname: [::1]:"},
        {"qz://[::1]:+1/", "Invalid hostname: [::1]:+1"},
        {"qz://[a]:1]/", "Invalid hostname: [a]:1]"},
        {"qz://[::1]:18446744073709551616", "Invalid hostname: [::1]:18446744073709551616"},
        {"file://h h/x", "Invalid hostname: h h"},
    };
    for (const auto& c : cases) EXPECT_EQ(parsed(c.text), std::string("error: ") + c.message) << c.text;
}

// The error keeps its kind and the offending text apart from the formatted message.
// split_host_port reports a non-numeric port as an invalid hostname carrying the whole text.
TEST(UrlError, KeepsItsKindAndText) {
    const auto error = Url::parse("a~b~c~d://h").error();
    EXPECT_EQ(error.kind(), UrlError::Kind::InvalidProtocolChain);
    EXPECT_EQ(error.text(), "a~b~c~d");
    EXPECT_EQ(split_host_port("h:x").error(), UrlError::invalid_hostname("h:x"));
}

// The rows show what writing normalises. An empty route or transport disappears. A repeated key is
// written once, at its first position, with its last value. Numbers are rewritten from their
// values (1.50 as 1.5, 0x10 as 16, 1e999 as inf). Quotes around texts and spaces around displays
// and keywords are dropped. A None value writes just its key, while an empty or blank text is
// written as it was.
TEST(UrlWrite, WritesTheFullTextOfParsedUrls) {
    const struct {
        const char* text;
        const char* written;
    } cases[] = {
        {"qz://h", "qz://h/"},
        {"qz://[::1]:80/a?x=1#f", "qz://[::1]:80/a?x=1#f"},
        {"qz://127.0.0.1:80/", "qz://[::1]:80/"},
        {"qz://h:443/", "qz://[::ffff:h]:443/"},
        {"qz://[h]/p", "qz://[::ffff:h]/p"},
        {"~qz://h", "qz://h/"},
        {"~r~s://h", "r~s://h/"},
        {"t~~s://h", "t~~s://h/"},
        {"t~r~s://h/", "t~r~s://h/"},
        {"qz://h/?a=1&&a=2&b", "qz://h/?a=2&b"},
        {"qz://h/?f=1.50&g=1e999&s='x'&l= [1, 2] &i=0x10&b= True &n=None&w=-9223372036854775809",
         "qz://h/?f=1.5&g=inf&s=x&l=[1, 2]&i=16&b=True&n&w=-9223372036854775809"},
        {"qz://h/?e=&s=  ", "qz://h/?e=&s=  "},
        {"qz://h#", "qz://h/"},
        {"file:///x", "file:///x"},
        {"file://?a", "file:///?a"},
        {"lib://pkg/mod?v=2", "lib://pkg/mod?v=2"},
        {"t~~lib:///abs#x", "t~~lib:///abs#x"},
        // A scheme holding "~" keeps it behind "~~" rather than turning into a route.
        {"~~a~b://h", "~~a~b://h/"},
        // A bracketed host that itself starts with "[" stays bracketed.
        {"qz://[[::a]/", "qz://[[::a]/"},
        // An empty library path with nothing after it keeps an empty query: "lib://" is no URL.
        {"lib://#", "lib://?"},
        {"lib://?", "lib://?"},
    };
    // Every row must also pass round_trip_fault, so its written text parses back to the expected
    // parts.
    for (const auto& c : cases) {
        EXPECT_EQ(written(c.text), c.written) << c.text;
        EXPECT_EQ(testing::round_trip_fault(*Url::parse(c.text)), "") << c.text;
    }
}

TEST(UrlWrite, WritesBuiltUrlsByTheirParts) {
    Url url;
    // A default Url writes as scheme qz with an empty host and the path "/".
    EXPECT_EQ(url.build(UrlPartFlags::All), "qz:///");
    EXPECT_EQ(url.fmt(), "qz:///");

    url.params.set("", ParamValue::none());  // writes nothing, so the "?" is taken back
    EXPECT_EQ(url.fmt(), "qz:///");
    // The empty-key entry keeps the first position, so once k is added the "&" separator still
    // appears before it.
    url.params.set("k", ParamValue::from_str("True"));
    url.hostname = "h";
    EXPECT_EQ(url.fmt(), "qz://h/?&k=True");  // the text reads back as a bool
    const auto back = Url::parse(url.fmt());
    ASSERT_TRUE(back.has_value());
    // The Str "True", written unquoted, reads back as Bool true, which is why round_trip_fault
    // compares against re-parsed values.
    EXPECT_EQ(*back->params.get("k"), ParamValue::from_bool(true));

    url.params.clear();
    // An empty fragment writes a bare "#", although parsing "#" alone gives no fragment. An empty
    // route after a transport writes "t~~", and an empty scheme writes nothing before "://".
    url.fragment = "";
    url.port = 7;  // bracketed with a port whatever is_ip says
    url.transport = "t";
    url.route = "";
    url.scheme = "";
    EXPECT_EQ(url.fmt(), "t~~://[h]:7/#");

    url.port.reset();
    // is_ip alone also brackets the host, and a route with an empty scheme writes "r~".
    url.is_ip = true;
    url.transport.reset();
    url.route = "r";
    EXPECT_EQ(url.fmt(), "r~://[h]/#");

    // With no transport or route left, the empty scheme is written as qz, and the empty host and
    // path write nothing between "://" and "#".
    url.hostname = "";
    url.is_ip = false;
    url.path = "";
    url.route.reset();
    EXPECT_EQ(url.fmt(), "qz://#");
}

// write_wire appends to whatever the buffer already holds, here ">", while build returns the same
// text on its own. Any one of Scheme, Transport and Route writes the whole chain with "://", and
// Hostname writes the host bracketed with its port.
TEST(UrlWrite, WritesOnlyTheMaskedPartsAfterWhatTheBufferHolds) {
    const Url url = *Url::parse("t~r~s://h:1/p?a=1#f");
    const struct {
        UrlPartFlags parts;
        const char* text;
    } cases[] = {
        {UrlPartFlags::None, ""},
        {UrlPartFlags::Scheme, "t~r~s://"},
        {UrlPartFlags::Transport, "t~r~s://"},
        {UrlPartFlags::Route, "t~r~s://"},
        {UrlPartFlags::Hostname, "[::ffff:h]:1"},
        {UrlPartFlags::Path | UrlPartFlags::Params, "/p?a=1"},
        {UrlPartFlags::Fragment, "#f"},
        {UrlPartFlags::Scheme | UrlPartFlags::Path, "t~r~s:///p"},
        {UrlPartFlags::All, "t~r~s://[::ffff:h]:1/p?a=1#f"},
    };
    for (const auto& c : cases) {
        std::string out = ">";
        url.write_wire(c.parts, out);
        EXPECT_EQ(out, std::string(">") + c.text) << static_cast<int>(c.parts);
        EXPECT_EQ(url.build(c.parts), c.text);
    }
    // For lower-case lib, the host qzlib is not written, and the path is written without a leading
    // "/".
    const Url lib = *Url::parse("lib://pkg/mod?v=2");
    EXPECT_EQ(lib.build(UrlPartFlags::Hostname), "");
    EXPECT_EQ(lib.build(UrlPartFlags::Path), "pkg/mod");
}

// Names match only in exact lower case; any other text, including "host" and "", gives None.
TEST(UrlPartFlag, NamesEachPartExactly) {
    EXPECT_EQ(url_part_flag("transport"), UrlPartFlags::Transport);
    EXPECT_EQ(url_part_flag("route"), UrlPartFlags::Route);
    EXPECT_EQ(url_part_flag("scheme"), UrlPartFlags::Scheme);
    EXPECT_EQ(url_part_flag("hostname"), UrlPartFlags::Hostname);
    EXPECT_EQ(url_part_flag("path"), UrlPartFlags::Path);
    EXPECT_EQ(url_part_flag("params"), UrlPartFlags::Params);
    EXPECT_EQ(url_part_flag("fragment"), UrlPartFlags::Fragment);
    EXPECT_EQ(url_part_flag("Path"), UrlPartFlags::None);
    EXPECT_EQ(url_part_flag("host"), UrlPartFlags::None);
    EXPECT_EQ(url_part_flag(""), UrlPartFlags::None);
}

// hostname returns nothing for a default Url, and the bare host without brackets when there is no
// port. When a port is set, it returns "[host]:port" in IPv6 form.
TEST(UrlHostname, ShowsThePortInBrackets) {
    EXPECT_EQ(hostname(Url{}), std::nullopt);
    EXPECT_EQ(hostname(*Url::parse("qz://h/")), "h");
    EXPECT_EQ(hostname(*Url::parse("qz://[a:b]/")), "a:b");
    EXPECT_EQ(hostname(*Url::parse("qz://[::1]:80/")), "[::1]:80");
    EXPECT_EQ(hostname(*Url::parse("qz://h:443/")), "[::ffff:h]:443");
}

// A successful set_url leaves the target equal to a fresh parse of the new text, with no part of
// the old URL kept.
TEST(UrlSetUrl, ReplacesEveryPartOnSuccess) {
    Url url = *Url::parse("t~r~s://[::1]:80/a?x=1#f");
    ASSERT_TRUE(url.set_url("qz://h/b?y=2").has_value());
    EXPECT_EQ(url, *Url::parse("qz://h/b?y=2"));
}

// Each text is refused at a different stage, some only after the chain, host or port has been
// read. The target must still render exactly as before, so no partial result may reach it.
TEST(UrlSetUrl, LeavesTheTargetUntouchedOnEveryFailure) {
    const Url before = *Url::parse("t~r~s://[::1]:80/a?x=1#f");
    for (const char* text : {"h", "qz://", "a~b~c~d://h", "x~y://?q#g", "x~y://h h/b?q=2#g", "x~y://[]/b",
                             "x://h:99999999999999999999"}) {
        Url url = before;
        EXPECT_FALSE(url.set_url(text).has_value()) << text;
        EXPECT_EQ(show(url), show(before)) << text;
    }
}

// A file text without a host keeps the previous host, port and is_ip, while the chain, path, query
// and fragment come from the new text. fmt then writes the kept host with its port.
TEST(UrlSetUrl, AFileUrlWithoutAHostKeepsTheHost) {
    Url url = *Url::parse("t~r~s://[::1]:80/a?x=1#f");
    ASSERT_TRUE(url.set_url("file:///x?z").has_value());
    EXPECT_EQ(show(url), "t=- r=- s='file' h='::1' port=80 path='/x' q={'z': None, } f=- ip");
    EXPECT_EQ(url.fmt(), "file://[::1]:80/x?z");
}

// Setting an existing key replaces its value in place, so "a" keeps position 0 with Str x. Keys
// match exactly, by case and by spacing, and remove reports whether the key was there. After "a"
// is removed, write_query writes the None value as a bare key.
TEST(UrlParams, KeepsFirstPositionsAndExactKeys) {
    UrlParams params;
    params.set("a", ParamValue::from_int(1));
    params.set("b", ParamValue::none());
    params.set("A", ParamValue::from_int(3));
    params.set("a", ParamValue::from_str("x"));
    EXPECT_EQ(show(*params.get("a")), "Str 'x'");
    EXPECT_EQ(show(*params.get("A")), "Int 3");
    EXPECT_EQ(params.get("a "), nullptr);
    EXPECT_TRUE(params.remove("a"));
    EXPECT_FALSE(params.remove("a"));
    std::string text;
    params.write_query(text);
    EXPECT_EQ(text, "b&A=3");
}

TEST(UrlParams, LongQueriesKeepTheSameOrderAndValues) {
    // Past the point where keys are indexed, repeats must still land on their first entry.
    std::string query;
    // 300 pieces over 97 keys, each ending in "&"; the trailing empty piece must add no entry.
    for (int i = 0; i < 300; ++i) query += "k" + std::to_string(i % 97) + "=" + std::to_string(i) + "&";
    const UrlParams params = UrlParams::parse_query(query);
    ASSERT_EQ(params.size(), 97u);
    for (int k = 0; k < 97; ++k) {
        const auto& [key, value] = params.entries()[static_cast<std::size_t>(k)];
        EXPECT_EQ(key, "k" + std::to_string(k));
        // Key k is last set by the largest i below 300 with i % 97 == k. For k = 10 that is 10 +
        // 97 * 2 = 204, and for k = 8 it is 8 + 97 * 3 = 299.
        const int last = k + 97 * ((299 - k) / 97);
        EXPECT_EQ(show(value), "Int " + std::to_string(last)) << key;
    }
}

TEST(Ipv6Text, ConvertsHostTexts) {
    EXPECT_EQ(ip_to_ipv6("::1"), "::1");
    EXPECT_EQ(ip_to_ipv6("127.0.0.1"), "::1");
    EXPECT_EQ(ip_to_ipv6("10.0.0.1"), "::ffff:10.0.0.1");
    EXPECT_EQ(ip_to_ipv6(""), "::ffff:");
    EXPECT_EQ(Url::ip_to_ipv6("h"), "::ffff:h");

    EXPECT_EQ(ip_and_port_to_ipv6_with_port("127.0.0.1", 80), "[::1]:80");
    EXPECT_EQ(ip_and_port_to_ipv6_with_port("a:b", 1), "[a:b]:1");
    EXPECT_EQ(ip_and_port_to_ipv6_with_port("10.0.0.1", UINT64_MAX), "[::ffff:10.0.0.1]:18446744073709551615");

    EXPECT_EQ(ipv4_with_port_to_ipv6_with_port("10.0.0.1:80"), "[::ffff:10.0.0.1]:80");
    EXPECT_EQ(ipv4_with_port_to_ipv6_with_port("127.0.0.1:x"), "[::1]:x");
    EXPECT_EQ(ipv4_with_port_to_ipv6_with_port(":"), "[::ffff:]:");
    EXPECT_EQ(ipv4_with_port_to_ipv6_with_port("a:b:c"), "a:b:c");
    EXPECT_EQ(ipv4_with_port_to_ipv6_with_port("10.0.0.1"), "10.0.0.1");
}

// ipv6_with_port_to_ipv6_and_port splits at "]:" and takes the host as everything between the
// first character and "]", where a two-byte character counts as one. It reads the port as decimal
// digits with at most one leading "+" and any leading zeros, up to 2^64 - 1. A refusal quotes the
// whole text as an invalid hostname.
TEST(Ipv6Text, SplitsHostAndPort) {
    const struct {
        const char* text;
        const char* host;  // null: refused
        std::uint64_t port;
    } cases[] = {
        {"[::1]:80", "::1", 80},
        {"x]:+7", "", 7},
        {"]:0", "", 0},
        {"[]:1", "", 1},
        {"ab]:1", "b", 1},
        {"\xc3\xa9x]:1", "", 1},  // the first character is two bytes
        {"[::1]:18446744073709551615", "::1", UINT64_MAX},
        {"[::1]:0080", "::1", 80},
        {"[a]:1]:2", nullptr, 0},
        {"[::1]:", nullptr, 0},
        {"[::1]:+", nullptr, 0},
        {"[::1]:-", nullptr, 0},
        {"[::1]:-1", nullptr, 0},
        {"[::1]:++1", nullptr, 0},
        {"[::1]:1x", nullptr, 0},
        {"[::1]:18446744073709551616", nullptr, 0},
        {"[::1]", nullptr, 0},
        {"::1:80", nullptr, 0},
    };
    // Rows with a null host must fail with the full text in the message; the others must give
    // exactly the listed host and port.
    for (const auto& c : cases) {
        const auto got = ipv6_with_port_to_ipv6_and_port(c.text);
        if (c.host == nullptr) {
            ASSERT_FALSE(got.has_value()) << c.text;
            EXPECT_EQ(got.error().fmt(), std::string("Invalid hostname: ") + c.text);
        } else {
            ASSERT_TRUE(got.has_value()) << c.text;
            EXPECT_EQ(got->host, c.host) << c.text;
            EXPECT_EQ(got->port, c.port) << c.text;
        }
    }
}

}  // namespace
}  // namespace qzfastobjects::url
