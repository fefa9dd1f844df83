/*
 * Tests the client readers (domain, client type code and name, remote address, ip and port) on
 * requests built from cookies and an optional identity. client_summary runs every reader on one
 * request and joins the answers into one line, so each case compares a single string. Cookie cases
 * are checked in every form listed in kForms, and raw damaged bytes go in through store_of.
 * Identity cases are checked against both empty and full cookies, which shows that the identity
 * alone decides the answers.
 */
#include <gtest/gtest.h>

#include <string>

#include "qzfastobjects/server_side/client_fields.hpp"
#include "server_side_test_support.hpp"

namespace qzfastobjects::server_side {
namespace {

using namespace testing;

// Every client reader's answer on one line.
std::string client_summary(const Cookies& cookies, std::optional<ClientIdentity> id) {
    // The identity is moved because this request is its only use.
    const RsQzRequest r = request_of(cookies, std::move(id));
    // remote_addr is read once and feeds both the presence test and the ip and port members below.
    const auto addr = remote_addr(r);
    // Absent optionals print as none and present texts are quoted, so an empty domain shows as ""
    // and not as none; the type name is printed exactly as client_type_name returns it.
    return "domain=" + shown_text(client_domain(r)) + " type=" + shown_int(client_type_code(r)) + "/" +
           shown_text(client_type_name(r)) + " addr=" +
           (addr ? "(\"" + addr->ip + "\"," + wide_text(addr->port) + ")" : "none") + " ip=" +
           shown_text(client_ip(r)) + " port=" + shown_int(client_port(r));
}

// The fields become the value of a single top-level "client" entry, the map that cookies_in then
// encodes.
Map client_fields(Map fields) { return {{str("client"), Value(std::move(fields))}}; }

// Every field is well formed, so this map gives a full answer from the cookies; the identity test
// reuses it to show those answers are ignored.
const Map kFullClient = client_fields({
    {str("domain"), str("shop.example")},
    {str("client-type"), num(4)},
    {str("remote_addr"), array({str("1.2.3.4"), num(80)})},
});

TEST(ClientFields, ReadTheCookiesWithoutAnIdentity) {
    // name labels the failure trace, cookies is the logical map before encoding, and expected is
    // the whole summary line.
    const struct {
        const char* name;
        Map cookies;
        const char* expected;
    } cases[] = {
        {"no cookies", {}, "domain=none type=none/\"net\" addr=none ip=none port=none"},
        {"every field", kFullClient,
         "domain=\"shop.example\" type=4/\"client\" addr=(\"1.2.3.4\",80) ip=\"1.2.3.4\" port=80"},
        {"client not a map", {{str("client"), str("shop.example")}},
         "domain=none type=none/\"net\" addr=none ip=none port=none"},
        {"domain not a text", client_fields({{str("domain"), num(1)}}),
         "domain=none type=none/\"net\" addr=none ip=none port=none"},
        // Client types: 3 and codes outside 0..5 have no name; no integer reads as "net".
        {"type 0", client_fields({{str("client-type"), num(0)}}), "domain=none type=0/\"qz\" addr=none ip=none port=none"},
        {"type 5", client_fields({{str("client-type"), num(5)}}), "domain=none type=5/\"local\" addr=none ip=none port=none"},
        {"type 3", client_fields({{str("client-type"), num(3)}}), "domain=none type=3/none addr=none ip=none port=none"},
        {"type 6", client_fields({{str("client-type"), num(6)}}), "domain=none type=6/none addr=none ip=none port=none"},
        {"type -1", client_fields({{str("client-type"), num(-1)}}), "domain=none type=-1/none addr=none ip=none port=none"},
        {"type 2^64-1", client_fields({{str("client-type"), uint(18446744073709551615u)}}),
         "domain=none type=18446744073709551615/none addr=none ip=none port=none"},
        {"type a text", client_fields({{str("client-type"), str("x")}}),
         "domain=none type=none/\"net\" addr=none ip=none port=none"},
        // remote_addr is read strictly, ip and port item by item.
        {"addr of one item", client_fields({{str("remote_addr"), array({str("1.2.3.4")})}}),
         "domain=none type=none/\"net\" addr=none ip=\"1.2.3.4\" port=none"},
        {"addr of three items", client_fields({{str("remote_addr"), array({str("1.2.3.4"), num(80), num(1)})}}),
         "domain=none type=none/\"net\" addr=none ip=\"1.2.3.4\" port=80"},
        {"addr with an unsigned port", client_fields({{str("remote_addr"), array({str("::1"), uint(1ull << 63)})}}),
         "domain=none type=none/\"net\" addr=(\"::1\",9223372036854775808) ip=\"::1\" port=9223372036854775808"},
        {"addr with a text port", client_fields({{str("remote_addr"), array({str("1.2.3.4"), str("80")})}}),
         "domain=none type=none/\"net\" addr=none ip=\"1.2.3.4\" port=none"},
        {"addr with a number ip", client_fields({{str("remote_addr"), array({num(1), num(80)})}}),
         "domain=none type=none/\"net\" addr=none ip=none port=80"},
        {"empty addr", client_fields({{str("remote_addr"), array({})}}),
         "domain=none type=none/\"net\" addr=none ip=none port=none"},
        {"addr nil", client_fields({{str("remote_addr"), Value()}}),
         "domain=none type=none/\"net\" addr=none ip=none port=none"},
        {"addr a text", client_fields({{str("remote_addr"), str("1.2.3.4:80")}}),
         "domain=none type=none/\"net\" addr=none ip=none port=none"},
    };
    // The expectation does not depend on the form, so a reader that handles only one form fails
    // here.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty map gives empty Cookies in every form, so "no cookies" is the same input three
        // times.
        for (Form form : kForms) {
            SCOPED_TRACE(form_name(form));
            EXPECT_EQ(client_summary(cookies_in(form, c.cookies), std::nullopt), c.expected);
        }
    }
}

// store_of takes the bytes exactly as spelled, without an encoder, so the inputs may be malformed.
TEST(ClientFields, DamagedCookiesReadAsNoClient) {
    // Whatever the damage, each input must give the same line as having no cookies at all.
    for (const char* bytes : {"82 A6 63 6C 69 65 6E 74", "C7 05 1E 06 A1 61 00 01", "91 01", "81 A1 FF 01"}) {
        SCOPED_TRACE(bytes);
        EXPECT_EQ(client_summary(store_of(bytes), std::nullopt),
                  "domain=none type=none/\"net\" addr=none ip=none port=none");
    }
}

// With an identity the cookies are never read, whatever they hold.
TEST(ClientFields, AnIdentityTakesPrecedenceOverTheCookies) {
    // id holds domain, optional socket address and client type, in the order identity() takes
    // them.
    const struct {
        const char* name;
        ClientIdentity id;
        const char* expected;
    } cases[] = {
        {"v4 address", identity("a.core", v4(10, 0, 0, 1, 443), 0),
         "domain=\"a.core\" type=0/\"qz\" addr=(\"10.0.0.1\",443) ip=\"10.0.0.1\" port=443"},
        {"v6 address", identity("b~zvis", v6({0x2001, 0xDB8, 0, 0, 0, 0, 0, 1}, 0), 4),
         "domain=\"b~zvis\" type=4/\"client\" addr=(\"2001:db8::1\",0) ip=\"2001:db8::1\" port=0"},
        {"mapped v4 address", identity("c", v6({0, 0, 0, 0, 0, 0xFFFF, 0x7F00, 1}, 65535), 5),
         "domain=\"c\" type=5/\"local\" addr=(\"::ffff:127.0.0.1\",65535) ip=\"::ffff:127.0.0.1\" port=65535"},
        // No address: none, although the cookies hold one.
        {"no address", identity("d", std::nullopt, 2), "domain=\"d\" type=2/\"server\" addr=none ip=none port=none"},
        {"type without a name", identity("", std::nullopt, 3), "domain=\"\" type=3/none addr=none ip=none port=none"},
        {"negative type", identity("e", std::nullopt, -7), "domain=\"e\" type=-7/none addr=none ip=none port=none"},
    };
    // Only the fdmap form is used, since the cookies must not matter at all when an identity is
    // present.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The same expected line for empty and full cookies shows that nothing from kFullClient
        // leaks in; for example, "no address" still gives addr=none.
        for (const Map& cookies : {Map{}, kFullClient}) {
            EXPECT_EQ(client_summary(cookies_in(Form::Fdmap, cookies), c.id), c.expected);
        }
    }
}

}  // namespace
}  // namespace qzfastobjects::server_side
