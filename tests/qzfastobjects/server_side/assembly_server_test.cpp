/*
 * Each case builds a cookie map from optional domain, address and flag entries and encodes it in
 * every Form. It runs assembly_server on a request carrying those cookies and an optional
 * identity, then reads the client-type code back from the rewritten cookies. On failure the
 * error's debug text is compared instead, and the cookies must still share bytes with the copy
 * taken before the call. One test checks that a plain map is rewritten as an fdmap with its key
 * order kept. A truth table for value_truth closes the file.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "qzfastobjects/server_side/assembly_server.hpp"
#include "server_side_test_support.hpp"

namespace qzfastobjects::server_side {
namespace {

using namespace testing;
using serialization::BigInt;
using serialization::Bin;
using serialization::Boxed;
using serialization::Ext;
using serialization::Timestamp;
using serialization::U256;

// Each empty optional leaves its key out of the cookies entirely.
struct AssemblyCase {
    const char* name;
    std::optional<Value> domain;  // at "client" / "domain"
    std::optional<Value> flag;    // at "qz" / "net" / "qz"
    std::optional<Value> addr;    // at "client" / "remote_addr"
    std::optional<ClientIdentity> id;
    const char* expected;  // "code N" read back from the cookies, or the error
};

// The domain goes in before remote_addr. The client map is added only when one of them is present,
// and the flag is nested under qz, then net, then qz.
Cookies request_cookies(Form form, const AssemblyCase& c) {
    Map client, cookies;
    if (c.domain) client.emplace_back(str("domain"), *c.domain);
    if (c.addr) client.emplace_back(str("remote_addr"), *c.addr);
    if (!client.empty()) cookies.emplace_back(str("client"), Value(client));
    if (c.flag) cookies.emplace_back(str("qz"), map({{str("net"), map({{str("qz"), *c.flag}})}}));
    return cookies_in(form, cookies);
}

// The cookies are copied before the call so that a failed call can be checked against that copy.
// On success the code is read through a fresh request built from the rewritten cookies.
std::string assembled(Cookies cookies, const std::optional<ClientIdentity>& id) {
    RsQzRequest request = request_of(std::move(cookies), id);
    const Cookies before = request.cookies;
    const auto result = assembly_server(request);
    if (!result) {
        EXPECT_TRUE(request.cookies.shares_bytes_with(before));
        return result.error().debug();
    }
    return "code " + shown_int(client_type_code(request_of(request.cookies)));
}

// Held as a std::string so the cases below can join it to other text with +.
const std::string kShield = std::string(kOriginShieldSuffix);
Value text(const std::string& s) { return str(s); }
// A two-item array of ip and port; the port defaults to 1.
Value addr(const char* ip, std::int64_t port = 1) { return array({str(ip), num(port)}); }

TEST(AssemblyServer, ClassifiesTheClient) {
    // Matching is case-sensitive: "x.CORE" and "a~ZVIS" fall to code 2. A ~zvis ending gives code
    // 4 even when ".core" appears before it.
    const AssemblyCase cases[] = {
        {"core domain", text("node.zvis"), {}, {}, {}, "code 0"},
        {"core word", text("zvis"), {}, {}, {}, "code 0"},
        {"x.core", text("x.core"), {}, {}, {}, "code 0"},
        {"zvis client", text("a~zvis"), {}, {}, {}, "code 4"},
        {"bare ~zvis", text("~zvis"), {}, {}, {}, "code 4"},
        {"~zvis before a core test", text("a.core~zvis"), {}, {}, {}, "code 4"},
        {"no dot, no tilde", text("score"), {}, {}, {}, "code 2"},
        {"case counts", text("x.CORE"), {}, {}, {}, "code 2"},
        {"case counts for ~zvis", text("a~ZVIS"), {}, {}, {}, "code 2"},
        // The local test looks at the address, never at the domain.
        {"local v4", text("example"), {}, addr("127.0.0.1"), {}, "code 5"},
        {"local v6", text("example"), {}, addr("::1"), {}, "code 5"},
        {"local mapped", text("example"), {}, addr("::ffff:127.0.0.1"), {}, "code 5"},
        {"localhost as address", text("example"), {}, addr("localhost"), {}, "code 5"},
        {"other address", text("example"), {}, addr("10.0.0.1"), {}, "code 2"},
        {"127.0.0.2", text("example"), {}, addr("127.0.0.2"), {}, "code 2"},
        {"localhost as domain", text("localhost"), {}, {}, {}, "code 2"},
        // Item by item: a one-item address still gives an ip.
        {"one-item address", text("example"), {}, array({str("127.0.0.1")}), {}, "code 5"},
        {"core beats local", text("a.core"), {}, addr("127.0.0.1"), {}, "code 0"},
        {"empty domain", text(""), {}, {}, {}, "code 2"},
        // Without a text domain nothing is written.
        {"no domain", {}, {}, addr("127.0.0.1"), {}, "Invalid(\"client domain not set before assembly_server\")"},
        {"domain a number", num(1), {}, {}, {}, "Invalid(\"client domain not set before assembly_server\")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case runs in each form from kForms, and the expected result does not depend on the
        // form.
        for (Form form : kForms) {
            SCOPED_TRACE(form_name(form));
            EXPECT_EQ(assembled(request_cookies(form, c), c.id), c.expected);
        }
    }
}

TEST(AssemblyServer, AnOriginShieldDomainIsNetUnderTheFlag) {
    // The flag cases match the ValueTruth table: 1, "x", [0] and true give code 1, while 0, "",
    // [], nil and false leave the other tests to decide.
    const std::string shield = "edge." + kShield;
    const AssemblyCase cases[] = {
        {"flag 1", text(shield), num(1), {}, {}, "code 1"},
        {"flag text", text(shield), str("x"), {}, {}, "code 1"},
        {"flag [0]", text(shield), array({num(0)}), {}, {}, "code 1"},
        {"flag true", text(shield), boolean(true), {}, {}, "code 1"},
        {"tilde before the suffix", text("edge~" + kShield), num(1), {}, {}, "code 1"},
        {"just the dot and suffix", text("." + kShield), num(1), {}, {}, "code 1"},
        // Otherwise the later tests decide.
        {"no flag", text(shield), {}, {}, {}, "code 2"},
        {"flag 0", text(shield), num(0), {}, {}, "code 2"},
        {"flag empty text", text(shield), str(""), {}, {}, "code 2"},
        {"flag empty array", text(shield), array({}), {}, {}, "code 2"},
        {"flag nil", text(shield), Value(), {}, {}, "code 2"},
        {"flag false, local address", text(shield), boolean(false), addr("::1"), {}, "code 5"},
        {"suffix alone", text(kShield), num(1), {}, {}, "code 2"},
        {"suffix glued to a label", text("edge" + kShield), num(1), {}, {}, "code 2"},
        {"suffix inside", text(shield + ".com"), num(1), {}, {}, "code 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (Form form : kForms) {
            SCOPED_TRACE(form_name(form));
            EXPECT_EQ(assembled(request_cookies(form, c), c.id), c.expected);
        }
    }
}

// The identity's domain and address decide; the cookies' ones are never read.
TEST(AssemblyServer, AnIdentityTakesPrecedence) {
    const AssemblyCase cases[] = {
        {"identity domain", text("x.core"), {}, {}, identity("a~zvis"), "code 4"},
        {"identity domain without cookies", {}, {}, {}, identity("node.zvis"), "code 0"},
        {"identity without an address", text("example"), {}, addr("127.0.0.1"), identity("example"), "code 2"},
        {"identity at ::1", {}, {}, addr("10.0.0.1"), identity("example", v6({0, 0, 0, 0, 0, 0, 0, 1})), "code 5"},
        {"identity at mapped 127.0.0.1", {}, {}, {},
         identity("example", v6({0, 0, 0, 0, 0, 0xFFFF, 0x7F00, 1})), "code 5"},
        {"identity at 127.0.0.1", {}, {}, {}, identity("example", v4(127, 0, 0, 1)), "code 5"},
        {"identity at 127.0.0.2", {}, {}, addr("127.0.0.1"), identity("example", v4(127, 0, 0, 2)), "code 2"},
        // The flag is a cookie whatever the identity.
        {"identity shield under the flag", {}, num(1), {}, identity("a." + kShield), "code 1"},
        {"identity's client type is not used", {}, {}, {}, identity("example", std::nullopt, 0), "code 2"},
        {"identity with an empty domain", text("x.core"), {}, {}, identity(""), "code 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (Form form : kForms) {
            SCOPED_TRACE(form_name(form));
            EXPECT_EQ(assembled(request_cookies(form, c), c.id), c.expected);
        }
    }
}

TEST(AssemblyServer, RewritesPlainMapCookiesAsAnFdmapKeepingTheirOrder) {
    // The input is a plain encoded Map whose keys include the non-text key 7, with a stale
    // client-type of 9.
    RsQzRequest request = request_of(Cookies(encoded(Value(Map{
        {str("a"), num(1)},
        {str("client"), map({{str("client-type"), num(9)}, {str("domain"), str("a~zvis")}})},
        {num(7), str("seven")},
    }))));
    ASSERT_TRUE(assembly_server(request).has_value());
    // After the rewrite the bytes must equal an fdmap of the same pairs in the same order, with
    // client-type 4. Comparing as hex makes a mismatch readable.
    EXPECT_EQ(to_hex(request.cookies.bytes()), to_hex(fdmap_bytes({
                                         {str("a"), num(1)},
                                         {str("client"), map({{str("client-type"), num(4)}, {str("domain"), str("a~zvis")}})},
                                         {num(7), str("seven")},
                                     })));
}

TEST(ValueTruth, FollowsTheKindOfTheValue) {
    // Both start value-initialized to all zero bytes; the second then sets only its last byte to
    // 1.
    U256 zero_u256{}, one_u256{};
    one_u256.bytes[31] = 1;
    // Empty and zero values are false, including a BigInt of only zero bytes and an all-zero U256.
    // A timestamp, an extension or a box is true even when its contents are zero or empty.
    const struct {
        Value value;
        bool truth;
    } cases[] = {
        {Value(), false},
        {boolean(false), false}, {boolean(true), true},
        {num(0), false}, {num(-1), true},
        {uint(1ull << 63), true},
        {Value(0.0), false}, {Value(-0.0), false}, {Value(0.5), true},
        {str(""), false}, {str("0"), true},
        {Value(Bin{}), false}, {Value(Bin{{0}}), true},
        {array({}), false}, {array({Value()}), true},
        {map({}), false}, {map({{str("k"), Value()}}), true},
        {Value(BigInt{{0, 0}}), false}, {Value(BigInt{{0, 1}}), true},
        {Value(zero_u256), false}, {Value(one_u256), true},
        {Value(Timestamp{0, 0}), true},
        {Value(Ext{31, {}}), true},
        {Value(Boxed(Value())), true},
    };
    for (const auto& c : cases) {
        // The case's encoding, in hex, labels any failure.
        SCOPED_TRACE(to_hex(encoded(c.value)));
        EXPECT_EQ(value_truth(c.value), c.truth);
    }
}

}  // namespace
}  // namespace qzfastobjects::server_side
