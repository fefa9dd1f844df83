/*
 * Checks the cookie editors. Cookies may arrive as a plain MessagePack map or as an fdmap, the
 * MessagePack extension of type 30 (0x1E). cookie_set_field and cookie_set_path decode either
 * form, edit the entries through cookies_insert and cookies_get_or_insert_map, and write the
 * result as an fdmap through encode_cookies_fdmap. run_edit drives each edit case and also
 * requires a failed edit to leave the store sharing its old buffer. encode_cookies_encoded, which
 * takes entries already encoded one by one, is compared with encode_cookies_fdmap on random
 * entries.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cookies_test_support.hpp"
#include "qzfastobjects/cookies/cookie_edits.hpp"
#include "qzfastobjects/cookies/cookie_entries.hpp"
#include "qzfastobjects/cookies/decode_cookies.hpp"
#include "tests/qzfastobjects/serialization/msgpack_test_support.hpp"

namespace qzfastobjects::cookies {
namespace {

using namespace testing;

// Entries keep their order and may repeat keys, so two maps are compared by their encoded hex.
std::string entries_shown(const Map& entries) { return to_hex(encoded(Value(entries))); }

// Deeper than the encoder writes.
Value deep_value() {
    Value deep = num(1);
    // Any encode of this value fails, which the cases below spell as "fdmap msgpack value".
    for (int i = 0; i < 600; ++i) deep = Value(Array{deep});
    return deep;
}

TEST(CookiesInsert, ReplacesTheFirstStringKeyOrAppends) {
    Map entries = {{str("a"), num(1)}, {num(1), num(2)}, {str("a"), num(3)}};
    // Only string keys match, so the integer key 1 and the second "a" are left alone; a name not
    // found, such as "1", is appended at the end.
    cookies_insert(entries, "a", num(9));
    cookies_insert(entries, "1", num(8));
    EXPECT_EQ(entries_shown(entries),
              entries_shown({{str("a"), num(9)}, {num(1), num(2)}, {str("a"), num(3)}, {str("1"), num(8)}}));
}

TEST(CookiesGetOrInsertMap, GivesTheMapToEditUnderAKey) {
    const Value embedded = fdmap_value({{str("zvis"), num(1)}, {str("origin"), str("o")}});
    // Each case inserts into the map the call returns, so the expected entries show both where
    // that map sits and what it kept.
    const struct {
        const char* name;
        Map entries;
        Map expected;  // after inserting ("k", 7) into the returned list
    } cases[] = {
        {"plain map kept", {{str("qz"), map({{str("x"), num(1)}})}},
         {{str("qz"), map({{str("x"), num(1)}, {str("k"), num(7)}})}}},
        // An embedded fdmap is a map too: its fields stay beside the new one.
        {"embedded fdmap decoded", {{str("qz"), embedded}, {str("b"), num(2)}},
         {{str("qz"), map({{str("zvis"), num(1)}, {str("origin"), str("o")}, {str("k"), num(7)}})}, {str("b"), num(2)}}},
        {"string replaced", {{str("qz"), str("x")}}, {{str("qz"), map({{str("k"), num(7)}})}}},
        {"nil replaced", {{str("qz"), Value()}}, {{str("qz"), map({{str("k"), num(7)}})}}},
        {"other extension replaced", {{str("qz"), Value(Ext{31, {0}})}}, {{str("qz"), map({{str("k"), num(7)}})}}},
        {"missing key appended", {{str("a"), num(1)}}, {{str("a"), num(1)}, {str("qz"), map({{str("k"), num(7)}})}}},
        {"first of repeated keys", {{str("qz"), num(1)}, {str("qz"), num(2)}},
         {{str("qz"), map({{str("k"), num(7)}})}, {str("qz"), num(2)}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Map entries = c.entries;
        // The result points into entries, so an insert through it edits the stored value in place.
        // A value that is neither a map nor an fdmap is replaced by an empty map, and a missing
        // key is appended.
        const auto nested = cookies_get_or_insert_map(entries, "qz");
        ASSERT_TRUE(nested.has_value()) << error_of(nested);
        cookies_insert(**nested, "k", num(7));
        EXPECT_EQ(entries_shown(entries), entries_shown(c.expected));
    }
}

TEST(CookiesGetOrInsertMap, RefusesADamagedEmbeddedFdmapAndKeepsIt) {
    const Map before = {{str("qz"), Value(Ext{30, hex("05 00")})}};
    Map entries = before;
    // A damaged extension is refused rather than replaced, and the entries stay as they were.
    EXPECT_EQ(error_of(cookies_get_or_insert_map(entries, "qz")), "Invalid(\"fdmap count exceeds payload\")");
    EXPECT_EQ(entries_shown(entries), entries_shown(before));
}

TEST(EncodeCookiesFdmap, WritesEveryEntryAsOneFdmap) {
    const auto none = encode_cookies_fdmap({});
    ASSERT_TRUE(none.has_value());
    // No entries give no bytes at all, not an empty fdmap.
    EXPECT_TRUE(none->empty());

    EXPECT_EQ(to_hex(encode_cookies_fdmap({{str("a"), num(1)}})->bytes()), "C7 05 1E 01 A1 61 00 01");
    const Map kept = {{num(1), str("x")}, {str("a"), num(1)}, {str("a"), num(2)}};
    // Non-string keys, duplicate keys and their order are all kept as given.
    EXPECT_EQ(to_hex(encode_cookies_fdmap(kept)->bytes()), to_hex(fdmap_bytes(kept)));

    EXPECT_EQ(error_of(encode_cookies_fdmap({{str("a"), deep_value()}})), "Invalid(\"fdmap msgpack value\")");
}

// Entries encoded one by one and written back to back, as the binding writes a Python dict,
// give the bytes that the Value road writes for the same entries, and bytes that pass the
// validator. Sizes cross the one-byte count and offsets.
TEST(EncodeCookiesEncoded, WritesWhatTheValueRoadWrites) {
    // A fixed seed draws the same entries on every run.
    serialization::testing::RandomValues random(20261212);
    int compared = 0;
    for (const std::size_t n : {0, 1, 2, 3, 15, 63, 64, 65, 200, 1000}) {
        for (int round = 0; round < (n < 200 ? 20 : 3); ++round) {
            Map entries;
            Bytes encodings;
            std::vector<std::size_t> ends;
            for (std::size_t i = 0; i < n; ++i) {
                entries.emplace_back(random.next(3), random.next(1));
                // The key and then the value are encoded onto one buffer, and ends records the
                // offset after each, so ends holds 2n offsets into encodings.
                for (const Value* side : {&entries.back().first, &entries.back().second}) {
                    ASSERT_TRUE(serialization::encode_value(*side, encodings, 0).has_value());
                    ends.push_back(encodings.size());
                }
            }
            const auto written = encode_cookies_encoded({encodings, ends});
            ASSERT_TRUE(written.has_value()) << error_of(written);
            EXPECT_EQ(written->empty(), n == 0);
            // The Value road checks what it wrote, and refuses an embedded fdmap that the random
            // bytes left damaged; the encodings of a Python dict never hold one.
            const auto expected = encode_cookies_fdmap(std::move(entries));
            // Rounds that the Value road refuses are skipped; the check after the loops requires
            // more than 120 comparisons, so the skips cannot leave the test comparing nothing.
            if (!expected) continue;
            ++compared;
            ASSERT_EQ(to_hex(written->bytes()), to_hex(expected->bytes())) << n;
            // Only non-empty output is an fdmap that can be validated.
            if (n != 0) EXPECT_TRUE(valid_fdmap(Bytes(written->bytes().begin(), written->bytes().end()))) << n;
        }
    }
    EXPECT_GT(compared, 120);
}

// Both forms of the same content, the map form as a peer would send it.
struct EditCase {
    const char* name;
    Bytes input;
    // cookie_set_field uses only the first key; cookie_set_path takes the whole path.
    Path path;
    Value value;
    std::string expected;  // the new bytes in hex, or "error " and the error
};

// The store's new bytes in hex; a failed edit must leave the very same buffer.
std::string run_edit(const EditCase& c, bool by_path) {
    Cookies store(c.input);
    // The copy shares the buffer, so a failed edit can be shown not to have replaced it.
    const Cookies before = store;
    const auto edited = by_path ? cookie_set_path(store, c.path, c.value) : cookie_set_field(store, c.path[0], c.value);
    if (edited) return to_hex(store.bytes());
    EXPECT_TRUE(store.shares_bytes_with(before)) << c.name;
    return "error " + edited.error().debug();
}

std::vector<EditCase> field_cases() {
    // In either input form the edit replaces the first "a" and keeps the second.
    const Map dup = {{str("a"), num(1)}, {str("a"), num(2)}};
    const Map dup_set = {{str("a"), num(3)}, {str("a"), num(2)}};
    // A map of "a": 1 and "d": 600 nested arrays, which the decoder reads but the encoder cannot
    // write.
    Bytes deep_map = hex("82 A1 61 01 A1 64");
    common::append(deep_map, nested_arrays(600));
    return {
        {"no bytes", {}, {"a"}, num(1), "C7 05 1E 01 A1 61 00 01"},
        {"fdmap duplicates", fdmap_bytes(dup), {"a"}, num(3), to_hex(fdmap_bytes(dup_set))},
        {"map duplicates", encoded(Value(dup)), {"a"}, num(3), to_hex(fdmap_bytes(dup_set))},
        {"fdmap append", fdmap_bytes({{num(1), str("x")}}), {"1"}, num(2),
         to_hex(fdmap_bytes({{num(1), str("x")}, {str("1"), num(2)}}))},
        {"map to fdmap", hex("81 A1 61 01"), {"b"}, Value(Array{num(1), num(2)}),
         to_hex(fdmap_bytes({{str("a"), num(1)}, {str("b"), Value(Array{num(1), num(2)})}}))},
        // An embedded fdmap is copied as it is.
        {"fdmap keeps a nested fdmap", fdmap_bytes({{str("qz"), fdmap_value({{str("x"), num(1)}})}}), {"a"}, num(1),
         to_hex(fdmap_bytes({{str("qz"), fdmap_value({{str("x"), num(1)}})}, {str("a"), num(1)}}))},
        // Bytes that cannot be read are refused, never replaced by an empty map.
        {"map that does not decode", hex("81 A1 FF 01"), {"a"}, num(1), "error Invalid(\"bad msgpack payload\")"},
        {"damaged fdmap", hex("C7 05 1E 06 A1 61 00 01"), {"a"}, num(1),
         "error Invalid(\"fdmap count exceeds payload\")"},
        {"overlapping fdmap values", hex("C7 08 1E 02 A1 61 00 A1 62 00 01"), {"a"}, num(1),
         "error Invalid(\"fdmap values overlap\")"},
        {"not cookies", hex("A1 61"), {"a"}, num(1), "error Invalid(\"cookies must be a map\")"},
        // An embedded fdmap that arrived unchecked in a plain map is not written out as
        // cookies that the ingress check refuses.
        {"map holding a damaged fdmap", hex("82 A1 61 01 A1 62 C7 05 1E 01 A1 78 10 01"), {"c"}, num(1),
         "error Invalid(\"fdmap noncanonical offset\")"},
        // A map the decoder reads but the encoder cannot write again is refused, not emptied.
        {"map too deep to write again", deep_map, {"a"}, num(2), "error Invalid(\"fdmap msgpack value\")"},
        {"value too deep to write", hex("C7 05 1E 01 A1 61 00 01"), {"b"}, deep_value(),
         "error Invalid(\"fdmap msgpack value\")"},
    };
}

TEST(CookieSetField, EditsEitherFormIntoAnFdmap) {
    for (const EditCase& c : field_cases()) EXPECT_EQ(run_edit(c, false), c.expected) << c.name;
}

// Only a damaged top-level fdmap gets the "set_path: " prefix; a damaged fdmap under a key of a
// plain map does not. A one-key path sets that field itself.
std::vector<EditCase> path_cases() {
    const Value o = str("o");
    Bytes deep_map = hex("82 A1 61 01 A1 64");
    common::append(deep_map, nested_arrays(600));
    return {
        {"no bytes", {}, {"qz", "origin"}, o, to_hex(fdmap_bytes({{str("qz"), map({{str("origin"), o}})}}))},
        {"map: integer replaced", encoded(map({{str("qz"), num(5)}, {str("b"), num(1)}})), {"qz", "origin"}, o,
         to_hex(fdmap_bytes({{str("qz"), map({{str("origin"), o}})}, {str("b"), num(1)}}))},
        {"map: plain map edited", encoded(map({{str("qz"), map({{str("zvis"), num(1)}})}})), {"qz", "origin"}, o,
         to_hex(fdmap_bytes({{str("qz"), map({{str("zvis"), num(1)}, {str("origin"), o}})}}))},
        // The siblings inside an embedded fdmap stay.
        {"map: embedded fdmap edited", encoded(map({{str("qz"), fdmap_value({{str("zvis"), num(1)}})}})),
         {"qz", "origin"}, o, to_hex(fdmap_bytes({{str("qz"), map({{str("zvis"), num(1)}, {str("origin"), o}})}}))},
        {"map: three levels through an fdmap",
         encoded(map({{str("qz"), fdmap_value({{str("zvis"), map({{str("id"), num(1)}})}})}})), {"qz", "zvis", "t"}, o,
         to_hex(fdmap_bytes({{str("qz"), map({{str("zvis"), map({{str("id"), num(1)}, {str("t"), o}})}})}}))},
        {"fdmap: nested fdmap stays an fdmap", fdmap_bytes({{str("qz"), fdmap_value({{str("zvis"), num(1)}})}}),
         {"qz", "origin"}, o, to_hex(fdmap_bytes({{str("qz"), fdmap_value({{str("zvis"), num(1)}, {str("origin"), o}})}}))},
        {"one key is a field", encoded(map({{str("qz"), num(5)}})), {"qz"}, o, to_hex(fdmap_bytes({{str("qz"), o}}))},
        {"map that does not decode", hex("81 A1 FF 01"), {"qz", "origin"}, o, "error Invalid(\"bad msgpack payload\")"},
        {"map: damaged embedded fdmap", hex("81 A2 71 7A D5 1E 05 00"), {"qz", "origin"}, o,
         "error Invalid(\"fdmap count exceeds payload\")"},
        {"damaged fdmap", hex("C7 05 1E 06 A1 61 00 01"), {"qz", "origin"}, o,
         "error Invalid(\"set_path: fdmap count exceeds payload\")"},
        {"map too deep to write again", deep_map, {"qz", "origin"}, o, "error Invalid(\"fdmap msgpack value\")"},
        {"empty path", hex("81 A1 61 01"), {}, o, "error Invalid(\"set_path: empty path\")"},
        {"value too deep to write", {}, {"qz", "origin"}, deep_value(), "error Invalid(\"fdmap msgpack value\")"},
    };
}

TEST(CookieSetPath, EditsEitherFormIntoAnFdmap) {
    for (const EditCase& c : path_cases()) EXPECT_EQ(run_edit(c, true), c.expected) << c.name;
}

TEST(CookieEdits, ReplaceTheBufferOfOneStoreOnly) {
    Cookies store = store_of("81 A1 61 01");
    // The edit gives store a new buffer, while the copy keeps the old bytes.
    const Cookies copy = store;
    ASSERT_TRUE(cookie_set_field(store, "b", num(2)).has_value());
    EXPECT_EQ(to_hex(copy.bytes()), "81 A1 61 01");
    EXPECT_FALSE(store.shares_bytes_with(copy));
    const Cookies second = store;
    const Path path = {"qz", "origin"};
    ASSERT_TRUE(cookie_set_path(store, path, str("o")).has_value());
    // second was taken after the field edit, so it still holds that result after the path edit.
    EXPECT_EQ(to_hex(second.bytes()), to_hex(fdmap_bytes({{str("a"), num(1)}, {str("b"), num(2)}})));
}

TEST(CookieEdits, WriteWhatTheReadersThenFind) {
    Cookies store = store_of("82 A1 61 01 A2 71 7A C7 05 1E 01 A1 78 00 01");  // {"a": 1, "qz": fdmap {"x": 1}}
    const Path path = {"qz", "origin"};
    // After the edit the bytes pass decode_cookies_exact, and both the new value and the sibling
    // "x" in the nested map are found by path.
    ASSERT_TRUE(cookie_set_path(store, path, str("o")).has_value());
    EXPECT_TRUE(decode_cookies_exact(store.bytes()).has_value());
    EXPECT_EQ(shown(cookie_path_bytes(store.bytes(), path)), "A1 6F");
    const Path x = {"qz", "x"};
    EXPECT_EQ(shown(cookie_path_bytes(store.bytes(), x)), "01");
    EXPECT_EQ(shown(store.field("a")), "01");
}

}  // namespace
}  // namespace qzfastobjects::cookies
