/*
 * Tests the cookie layer over one byte buffer that holds either a plain map or an fdmap extension.
 * decode_cookies_exact reports whether the bytes form one valid cookie map, decode_cookies turns
 * either form into a Map, and the Cookies store, its key walk, cookie_keys, cookies_entries and
 * cookie_path_bytes read the same bytes in place. Inputs are written in hex, and results are
 * spelled as the hex of a canonical encoding, as "absent" or as an error's debug text. The readers
 * are checked to agree on content across both forms and to keep three separate treatments of
 * damaged bytes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cookies_test_support.hpp"
#include "qzfastobjects/cookies/cookie_keys.hpp"
#include "qzfastobjects/cookies/cookie_path.hpp"
#include "qzfastobjects/cookies/decode_cookies.hpp"

namespace qzfastobjects::cookies {
namespace {

using namespace testing;

// Collects whatever dict_view_next_key yields until it returns nothing, duplicates included; on
// damaged bytes that can be some keys or none, as the damage table below records.
std::vector<std::string> keys_of(const Cookies& store) {
    std::vector<std::string> out;
    typed::DictViewIter iter = typed::dict_view_iter(store.view());
    while (const auto key = typed::dict_view_next_key(iter)) out.emplace_back(*key);
    return out;
}

// Re-encodes a Map as one value and spells it in hex, so decoded entries compare against hex text
// like every other result.
std::string entries_shown(const Map& entries) { return to_hex(encoded(Value(entries))); }

// Structure alone decides the map form, so a non-UTF-8 key passes, while the fdmap form is
// validated whole, nested fdmaps included; a cut-short map reads as invalid but a cut-short fdmap
// reads as Truncated.
TEST(DecodeCookiesExact, AcceptsOneMapOrOneValidFdmap) {
    const struct {
        const char* bytes;
        const char* result;
    } cases[] = {
        {"", "Invalid(\"cookies must be a map\")"},
        {"A1 61", "Invalid(\"cookies must be a map\")"},
        {"C0", "Invalid(\"cookies must be a map\")"},
        // The map form, on its structure alone.
        {"81 A1 61 01", "ok"},
        {"80", "ok"},
        {"DE 00 01 A1 61 01", "ok"},
        {"81 A1 FF 01", "ok"},  // a key that is not UTF-8 still passes
        {"81 A1 61 01 00", "Invalid(\"trailing cookie bytes\")"},
        {"81 A1 61", "Invalid(\"bad msgpack payload\")"},  // cut short reads as invalid, not truncated
        {"81 C1 01", "Invalid(\"bad msgpack payload\")"},
        {"DF 00 00", "Invalid(\"bad msgpack payload\")"},
        // The fdmap form, validated whole.
        {"C7 05 1E 01 A1 61 00 01", "ok"},
        {"D4 1E 00", "ok"},
        {"C7 05 1E 01 A1 61 00 01 00", "Invalid(\"fdmap msgpack value\")"},
        {"C7 05 1F 01 A1 61 00 01", "Invalid(\"not an fdmap ext\")"},
        {"D6 FF 00 00 00 01", "Invalid(\"not an fdmap ext\")"},  // a timestamp
        {"C7 05 1E 01 A1 61", "Truncated"},
        {"C7", "Truncated"},
        {"C7 02 1E 01 C1", "Invalid(\"fdmap msgpack value\")"},
        {"C7 05 1E 06 A1 61 00 01", "Invalid(\"fdmap count exceeds payload\")"},
        {"C7 05 1E 01 A1 61 01 01", "Invalid(\"fdmap noncanonical offset\")"},
        {"C7 06 1E 01 A1 61 00 01 02", "Invalid(\"fdmap trailing/short value region\")"},
        // A nested fdmap is validated too.
        {"C7 08 1E 01 A1 61 00 D5 1E 05 00", "Invalid(\"fdmap count exceeds payload\")"},
    };
    // The input bytes go into the failure message so a failing row names its case.
    for (const auto& c : cases) EXPECT_EQ(error_of(decode_cookies_exact(hex(c.bytes))), c.result) << c.bytes;
}

// Unlike the exact check, decoding rejects a non-UTF-8 key and trailing bytes, and both forms give
// the same Map with duplicate keys kept in byte order.
TEST(DecodeCookies, GivesTheEntriesInByteOrder) {
    // The expected spelling for "a" given twice, shared by the plain row and the fdmap row.
    const std::string a1_a2 = to_hex(encoded(map({{str("a"), num(1)}, {str("a"), num(2)}})));
    const struct {
        std::string bytes;
        std::string result;
    } cases[] = {
        {"82 A1 61 01 A1 61 02", a1_a2},
        {to_hex(fdmap_bytes({{str("a"), num(1)}, {str("a"), num(2)}})), a1_a2},
        {"81 01 A1 78", "81 01 A1 78"},
        {"D4 1E 00", "80"},
        // An fdmap held as a value stays an extension value.
        {"81 A2 71 7A D4 1E 00", "81 A2 71 7A D4 1E 00"},
        {"", "error Invalid(\"bad msgpack payload\")"},
        {"81 A1 FF 01", "error Invalid(\"bad msgpack payload\")"},
        {"81 A1 61", "error Invalid(\"bad msgpack payload\")"},
        {"81 A1 61 01 00", "error Invalid(\"bad msgpack payload\")"},
        {"A1 61", "error Invalid(\"cookies must be a map\")"},
        {"C7 05 1F 01 A1 61 00 01", "error Invalid(\"not an fdmap ext\")"},
        {"C7 05 1E 01 A1 61 00 01 00", "error Invalid(\"fdmap msgpack value\")"},
        {"C7 04 1E 02 A1 61 00", "error Truncated"},
    };
    for (const auto& c : cases) {
        const auto decoded = decode_cookies(hex(c.bytes));
        // A failure is spelled "error " plus its debug text, so one string column holds both
        // outcomes.
        EXPECT_EQ(decoded ? entries_shown(*decoded) : "error " + decoded.error().debug(), c.result) << c.bytes;
    }
}

// A default store and one built from empty Bytes are both empty; a copy points at the same data,
// and reassigning the copy leaves the original's bytes as they were.
TEST(CookiesStore, CopiesShareOneBufferAndEmptyBytesHoldNone) {
    const Cookies none(Bytes{});
    EXPECT_TRUE(none.empty());
    EXPECT_TRUE(Cookies().empty());

    const Cookies store = store_of("81 A1 61 01");
    Cookies copy = store;
    EXPECT_TRUE(copy.shares_bytes_with(store));
    EXPECT_EQ(copy.bytes().data(), store.bytes().data());
    copy = store_of("80");
    EXPECT_EQ(to_hex(store.bytes()), "81 A1 61 01");
}

// Every single-value reader over every form of the same content, with duplicates and a
// non-string key: the first string key wins and integer keys are never found by a name.
TEST(CookieReaders, ReadTheFirstOfEqualStringKeysInEitherForm) {
    // Holds "a" twice with an integer key between them and a nested "qz" map, so first-wins
    // lookup, unreachable integer keys and nested descent are checked at once.
    const Map content = {{str("a"), num(1)}, {num(1), str("x")}, {str("a"), num(2)},
                         {str("qz"), map({{str("origin"), str("o")}})}};
    // The same content in both forms; every expectation in the loop must hold for each.
    const Cookies forms[] = {Cookies(encoded(Value(content))), Cookies(fdmap_bytes(content))};
    for (const Cookies& store : forms) {
        SCOPED_TRACE(to_hex(store.bytes()));
        EXPECT_EQ(shown(store.field("a")), "01");
        EXPECT_EQ(shown(store.field("1")), "absent");
        EXPECT_EQ(shown(store.field("b")), "absent");
        // The key walk lists the duplicate "a" and skips the integer key.
        EXPECT_EQ(keys_of(store), (std::vector<std::string>{"a", "a", "qz"}));
        // Entries keep everything, duplicates and the integer key included, so they re-encode to
        // the content's own bytes.
        EXPECT_EQ(entries_shown(cookies_entries(store)), to_hex(encoded(Value(content))));

        const Path a = {"a"}, origin = {"qz", "origin"}, deeper = {"qz", "origin", "x"}, missing = {"qz", "m"};
        EXPECT_EQ(shown(cookie_path_bytes(store.bytes(), a)), "01");
        EXPECT_EQ(shown(cookie_path_bytes(store.bytes(), origin)), "A1 6F");
        // Stepping past a string leaf gives absent rather than an error.
        EXPECT_EQ(shown(cookie_path_bytes(store.bytes(), deeper)), "absent");
        EXPECT_EQ(shown(cookie_path_bytes(store.bytes(), missing)), "absent");
    }
}

// cookie_keys keeps only string keys, each once, in first-occurrence order; a damaged last key
// still leaves the keys before it, while a damaged fdmap or an empty store lists nothing.
TEST(CookieKeys, ListEachStringKeyOnceWhereItFirstOccurs) {
    const Map content = {{str("b"), num(1)}, {num(2), num(3)}, {str("a"), num(4)}, {str("b"), num(5)}};
    using Keys = std::vector<std::string_view>;
    EXPECT_EQ(cookie_keys(Cookies(fdmap_bytes(content))), (Keys{"b", "a"}));
    EXPECT_EQ(cookie_keys(Cookies(encoded(Value(content)))), (Keys{"b", "a"}));
    EXPECT_EQ(cookie_keys(store_of("83 A1 62 01 A1 61 02 A1 FF 03")), (Keys{"b", "a"}));
    EXPECT_TRUE(cookie_keys(store_of("C7 05 1E 06 A1 61 00 01")).empty());
    EXPECT_TRUE(cookie_keys(Cookies()).empty());
}

// A store with no bytes reads as no cookies everywhere, though its view still yields the fixed
// bytes checked here.
TEST(CookieReaders, NoBytesReadAsNoCookies) {
    const Cookies store;
    EXPECT_EQ(shown(store.field("a")), "absent");
    EXPECT_EQ(to_hex(store.view().bytes()), "80");
    EXPECT_TRUE(keys_of(store).empty());
    EXPECT_TRUE(cookies_entries(store).empty());
    const Path path = {"qz", "origin"};
    EXPECT_EQ(shown(cookie_path_bytes({}, path)), "absent");
}

// Damage is reported by the single-key reader, read as no cookies by the listings, and as
// absent by the path reader.
TEST(CookieReaders, KeepTheirThreeWaysOfReadingDamage) {
    // Each row gives the field reader's spelling, the path reader's spelling and whether the key
    // walk still sees "a" for the same bytes.
    const struct {
        const char* bytes;
        const char* field_a;
        const char* path_a;
        bool listed;  // whether the key listing still sees "a"
    } cases[] = {
        {"81 A1 FF 01", "Invalid(\"typed msgpack value\")", "absent", false},  // a key that is not UTF-8
        {"81 A1 61 A1 FF", "Invalid(\"bad msgpack payload\")", "absent", true},  // a value that is not UTF-8
        {"82 A1 61 01 A1 FF 02", "01", "01", true},  // the lookup stops at "a"; the listing at the damage
        {"81 A1 61 01 C0", "Invalid(\"dict: trailing bytes after msgpack map\")", "absent", false},
        {"82 A1 61 01 C1", "Invalid(\"typed msgpack value\")", "absent", false},
        {"A1 61", "Invalid(\"dict: expected fdmap-ext(30) or msgpack-map\")", "absent", false},
        {"C7 05 1E 06 A1 61 00 01", "Invalid(\"fdmap count exceeds payload\")", "absent", false},
        {"C7 06 1E 02 A1 61 00 C1 01", "Invalid(\"typed msgpack value\")", "absent", false},
    };
    const Path path = {"a"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        const Cookies store = store_of(c.bytes);
        EXPECT_EQ(shown(store.field("a")), c.field_a);
        EXPECT_EQ(shown(cookie_path_bytes(store.bytes(), path)), c.path_a);
        EXPECT_EQ(keys_of(store), c.listed ? std::vector<std::string>{"a"} : std::vector<std::string>{});
        // No damaged case yields entries, even where the lookup or the walk still finds "a".
        EXPECT_TRUE(cookies_entries(store).empty());
    }
}

// The path reader descends only through maps of either form, takes the first of repeated keys at
// each level, and reads a non-map step, an undecodable leaf or a damaged nested fdmap as absent.
TEST(CookiePathBytes, WalksNestedMapsOfEitherFormOnly) {
    const Path origin = {"qz", "origin"};
    const struct {
        const char* name;
        Bytes bytes;
        const char* result;
    } cases[] = {
        {"string on the way", fdmap_bytes({{str("qz"), str("x")}}), "absent"},
        {"nested fdmap", fdmap_bytes({{str("qz"), fdmap_value({{str("origin"), str("o")}})}}), "A1 6F"},
        {"nested plain map", encoded(map({{str("qz"), map({{str("origin"), str("o")}})}})), "A1 6F"},
        {"first of repeated keys at each level",
         encoded(map({{str("qz"), map({{str("origin"), num(1)}, {str("origin"), num(2)}})},
                      {str("qz"), map({{str("origin"), num(3)}})}})),
         "01"},
        {"leaf that does not decode", hex("81 A2 71 7A 81 A6 6F 72 69 67 69 6E A1 FF"), "absent"},
        {"damaged nested fdmap", hex("81 A2 71 7A D5 1E 05 00"), "absent"},
    };
    for (const auto& c : cases) EXPECT_EQ(shown(cookie_path_bytes(c.bytes, origin)), c.result) << c.name;
}

}  // namespace
}  // namespace qzfastobjects::cookies
