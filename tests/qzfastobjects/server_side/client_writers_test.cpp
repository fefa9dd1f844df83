#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "qzfastobjects/server_side/assembly_server.hpp"
#include "qzfastobjects/server_side/client_writers.hpp"
#include "server_side_test_support.hpp"

namespace qzfastobjects::server_side {
namespace {

using namespace testing;

using Writer = std::function<Result<void, WireError>(RsQzRequest&)>;

// The new bytes in hex, or "error " and the error; a failed write must keep the very buffer.
std::string written(const Bytes& input, const Writer& write, std::optional<ClientIdentity> id = std::nullopt) {
    RsQzRequest request = request_of(Cookies(input), id);
    const Cookies before = request.cookies;
    const auto result = write(request);
    if (result) return to_hex(request.cookies.bytes());
    EXPECT_TRUE(request.cookies.shares_bytes_with(before));
    return "error " + result.error().debug();
}

std::string fdmap_hex(const Map& entries) { return to_hex(fdmap_bytes(entries)); }

const Writer kSetDomain = [](RsQzRequest& c) { return set_client_domain(c, "a.core"); };

TEST(ClientWriters, SetClientDomainRewritesTheCookiesAsAnFdmap) {
    const Value domain = str("a.core");
    const Value embedded_client = fdmap_value({{str("x"), num(1)}, {str("domain"), str("old")}});
    const struct {
        const char* name;
        Bytes input;
        Map expected;
    } cases[] = {
        {"no cookies", {}, {{str("client"), map({{str("domain"), domain}})}}},
        // Every other entry stays where it was, the plain map becoming an fdmap.
        {"plain map", encoded(Value(Map{{str("b"), num(1)}, {str("client"), map({{str("x"), num(1)}})}, {str("c"), num(2)}})),
         {{str("b"), num(1)}, {str("client"), map({{str("x"), num(1)}, {str("domain"), domain}})}, {str("c"), num(2)}}},
        {"fdmap, domain replaced", fdmap_bytes({{str("client"), map({{str("domain"), str("old")}, {str("k"), num(1)}})}}),
         {{str("client"), map({{str("domain"), domain}, {str("k"), num(1)}})}}},
        {"no client entry", fdmap_bytes({{str("qz"), map({{str("origin"), str("o")}})}}),
         {{str("qz"), map({{str("origin"), str("o")}})}, {str("client"), map({{str("domain"), domain}})}}},
        // An embedded fdmap is edited through, keeping its other fields.
        {"client an embedded fdmap in an fdmap", fdmap_bytes({{str("client"), embedded_client}, {str("z"), num(0)}}),
         {{str("client"), map({{str("x"), num(1)}, {str("domain"), domain}})}, {str("z"), num(0)}}},
        {"client an embedded fdmap in a plain map", encoded(Value(Map{{str("client"), embedded_client}})),
         {{str("client"), map({{str("x"), num(1)}, {str("domain"), domain}})}}},
        // A client entry that is no map is replaced by a map holding only the new field.
        {"client a text", fdmap_bytes({{str("client"), str("shop")}, {str("z"), num(0)}}),
         {{str("client"), map({{str("domain"), domain}})}, {str("z"), num(0)}}},
        {"client nil", encoded(Value(Map{{str("client"), Value()}})), {{str("client"), map({{str("domain"), domain}})}}},
        {"client an array", fdmap_bytes({{str("client"), array({str("domain")})}}),
         {{str("client"), map({{str("domain"), domain}})}}},
        // The first of equal keys is edited; later ones and other key kinds stay.
        {"repeated client", fdmap_bytes({{num(1), str("one")}, {str("client"), map({})}, {str("client"), str("second")}}),
         {{num(1), str("one")}, {str("client"), map({{str("domain"), domain}})}, {str("client"), str("second")}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(written(c.input, kSetDomain), fdmap_hex(c.expected));
    }
}

TEST(ClientWriters, TheFirstWriteGivesThisFdmap) {
    EXPECT_EQ(written({}, [](RsQzRequest& c) { return set_client_domain(c, "a"); }),
              to_hex(hex("C7 13 1E 01 A6 63 6C 69 65 6E 74 00 81 A6 64 6F 6D 61 69 6E A1 61")));
}

TEST(ClientWriters, SetRemoteAddrStoresThePairOrNil) {
    const Bytes input = fdmap_bytes({{str("client"), map({{str("domain"), str("d")}, {str("remote_addr"), str("old")}})}});
    const struct {
        const char* name;
        std::optional<RemoteAddrInput> addr;
        Value stored;
    } cases[] = {
        {"pair", RemoteAddrInput{"1.2.3.4", 80}, array({str("1.2.3.4"), num(80)})},
        {"negative port", RemoteAddrInput{"::1", -1}, array({str("::1"), num(-1)})},
        {"none", std::nullopt, Value()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(written(input, [&](RsQzRequest& s) { return set_remote_addr(s, c.addr); }),
                  fdmap_hex({{str("client"), map({{str("domain"), str("d")}, {str("remote_addr"), c.stored}})}}));
    }

    // And the readers see it.
    RsQzRequest request;
    ASSERT_TRUE(set_remote_addr(request, RemoteAddrInput{"10.0.0.1", 8080}).has_value());
    EXPECT_EQ(remote_addr(request), (RemoteAddr{"10.0.0.1", 8080}));
    ASSERT_TRUE(set_remote_addr(request, std::nullopt).has_value());
    EXPECT_EQ(client_ip(request), std::nullopt);
}

// No write turns cookies it cannot read or write into a map of the new field: each fails with
// the error and keeps the very same bytes.
TEST(ClientWriters, AFailedWriteLeavesTheCookiesUnchanged) {
    Bytes too_deep = hex("82 A1 61");
    common::append(too_deep, nested_arrays(600));
    common::append(too_deep, hex("A6 63 6C 69 65 6E 74 81 A6 64 6F 6D 61 69 6E A1 78"));  // "client": {"domain": "x"}
    const struct {
        const char* name;
        Bytes input;
        const char* error;
    } inputs[] = {
        {"map that does not decode", hex("81 A1 FF 01"), "Invalid(\"bad msgpack payload\")"},
        {"cut map", hex("82 A1 61 01"), "Invalid(\"bad msgpack payload\")"},
        {"not a map", hex("A1 61"), "Invalid(\"cookies must be a map\")"},
        {"damaged fdmap", hex("C7 05 1E 06 A1 61 00 01"), "Invalid(\"fdmap count exceeds payload\")"},
        {"other extension", hex("D4 1F 00"), "Invalid(\"not an fdmap ext\")"},
        {"client a damaged embedded fdmap", hex("81 A6 63 6C 69 65 6E 74 C7 02 1E 05 00"),
         "Invalid(\"fdmap count exceeds payload\")"},
        {"entry deeper than the encoder writes", too_deep, "Invalid(\"fdmap msgpack value\")"},
        // Another entry's damaged embedded fdmap would be written out as cookies a peer refuses.
        {"other entry a damaged embedded fdmap", hex("82 A1 61 01 A1 62 C7 05 1E 01 A1 78 10 01"),
         "Invalid(\"fdmap noncanonical offset\")"},
    };
    const struct {
        const char* name;
        Writer write;
    } writers[] = {
        {"set_client_domain", kSetDomain},
        {"set_remote_addr", [](RsQzRequest& c) { return set_remote_addr(c, RemoteAddrInput{"1.2.3.4", 80}); }},
        {"set_remote_addr none", [](RsQzRequest& c) { return set_remote_addr(c, std::nullopt); }},
        {"assembly_server", [](RsQzRequest& c) { return assembly_server(c); }},
    };
    for (const auto& input : inputs) {
        SCOPED_TRACE(input.name);
        for (const auto& writer : writers) {
            SCOPED_TRACE(writer.name);
            // With an identity, so that the domain is known whatever the cookies hold.
            EXPECT_EQ(written(input.input, writer.write, identity("shop.example")), std::string("error ") + input.error);
        }
    }
}

}  // namespace
}  // namespace qzfastobjects::server_side
