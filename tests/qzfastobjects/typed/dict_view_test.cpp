/*
 * Tests DictView, a read-only view over either a plain msgpack map or the payload of an fdmap
 * extension (ext type 30). The tests cover building a view from bytes, looking up string keys,
 * iterating keys in stored order, and chaining views down a nested path. Lookup reports an error,
 * an absent key or the value's bytes, whereas iteration stops quietly at damage. The helpers turn
 * each result into one string so tables can compare errors, "absent" and hex side by side.
 */
#include "qzfastobjects/typed/dict_view.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "typed_test_support.hpp"

namespace qzfastobjects::typed {
namespace {

using common::Bytes;
using testing::error_of;
using testing::hex;
using testing::to_hex;

// The found bytes in hex, "absent", or the error.
std::string lookup(const DictView& view, std::string_view key) {
    // The outer check catches damage; the inner optional separates a missing key from found bytes.
    const auto found = dict_view_lookup(view, key);
    if (!found) return found.error().debug();
    return *found ? to_hex(**found) : "absent";
}

std::vector<std::string> keys(const DictView& view) {
    std::vector<std::string> out;
    DictViewIter iter = dict_view_iter(view);
    while (const auto key = dict_view_next_key(iter)) out.emplace_back(*key);
    // One more call after the end must still yield nothing, so the end is sticky.
    EXPECT_FALSE(dict_view_next_key(iter).has_value());
    return out;
}

DictView view_of(const Bytes& bytes) {
    const auto view = dict_view_from_bytes(bytes);
    EXPECT_TRUE(view.has_value()) << error_of(view);
    // The failure is already recorded, and the empty-map fallback lets the test carry on instead
    // of throwing from value().
    return view.value_or(DictView(DictView::Form::MsgpackMap, {}));
}

std::vector<std::string> keys_of(const Bytes& bytes) { return keys(view_of(bytes)); }

// dict_view_new treats no bytes as the empty map, spelled 80, while dict_view_from_bytes requires
// a value and reports Truncated.
TEST(DictView, NoBytesViewTheEmptyMap) {
    const auto view = dict_view_new({});
    ASSERT_TRUE(view.has_value());
    EXPECT_EQ(view->form(), DictView::Form::MsgpackMap);
    EXPECT_EQ(to_hex(view->bytes()), "80");
    EXPECT_EQ(lookup(*view, "a"), "absent");
    EXPECT_TRUE(keys(*view).empty());
    EXPECT_EQ(error_of(dict_view_from_bytes({})), "Truncated");
}

TEST(DictView, AcceptsExactlyOneMapOrFdmap) {
    const struct {
        const char* bytes;
        const char* error;
    } cases[] = {
        {"80 80", "Invalid(\"dict: trailing bytes after msgpack map\")"},
        {"C0", "Invalid(\"dict: expected fdmap-ext(30) or msgpack-map\")"},
        {"C7 01 1F 00", "Invalid(\"dict: expected fdmap-ext(30) or msgpack-map\")"},
        {"C0 C0", "Invalid(\"typed msgpack value\")"},
        {"D4 1E 00 00", "Invalid(\"typed msgpack value\")"},
        {"DE 00", "Truncated"},
        {"81 A1 61", "Truncated"},
        {"81 C1 01", "Invalid(\"typed msgpack value\")"},
        {"C7 05 1E 01", "Truncated"},
        {"C1", "Invalid(\"typed msgpack value\")"},
    };
    // A lone nil reaches the form check, but two values or a malformed value fail earlier with the
    // generic value error. Only a map followed by more bytes gets the trailing-bytes message, and
    // ext type 31 is refused by form.
    for (const auto& c : cases) EXPECT_EQ(error_of(dict_view_from_bytes(hex(c.bytes))), c.error) << c.bytes;

    const Bytes fdmap = hex("C7 05 1E 01 A1 61 00 01");
    const DictView view = view_of(fdmap);
    EXPECT_EQ(view.form(), DictView::Form::Fdmap);
    // The view points three bytes into the caller's buffer, past the ext header and type, so the
    // buffer must outlive it.
    EXPECT_EQ(view.bytes().data(), fdmap.data() + 3);  // the payload, borrowed
    EXPECT_EQ(view.bytes().size(), 5u);
    // The fdmap payload is not checked until a lookup walks it.
    EXPECT_TRUE(dict_view_from_bytes(hex("D4 1E 05")).has_value());
}

// The first equal key wins, non-string keys never match even the text "1", and "" is a valid key.
// In the fdmap cases each key carries an offset into the values, so offset 1 over values 01 02
// finds 02.
TEST(DictView, FindsTheFirstEqualStringKeyInBothForms) {
    const struct {
        const char* bytes;
        const char* key;
        const char* found;
    } cases[] = {
        {"82 A1 61 01 A1 61 02", "a", "01"},
        {"82 01 A1 78 A1 31 A1 79", "1", "A1 79"},  // the integer key 1 never matches "1"
        {"82 A1 61 01 A1 62 92 03 04", "b", "92 03 04"},
        {"82 A1 61 01 A1 62 02", "c", "absent"},
        {"82 A1 61 01 A1 62 02", "", "absent"},
        {"81 A0 05", "", "05"},
        {"C7 05 1E 01 A1 61 00 01", "a", "01"},
        {"C7 05 1E 01 A1 61 00 01", "b", "absent"},
        {"C7 09 1E 02 A1 61 00 A1 61 01 01 02", "a", "01"},
        {"C7 09 1E 02 01 00 A1 31 02 A1 78 02", "1", "02"},
        // Offsets lead straight to the value, wherever it lies.
        {"C7 09 1E 02 A1 61 01 A1 62 00 01 02", "a", "02"},
        {"C7 0A 1E 02 A1 61 40 01 A1 62 00 01 02", "a", "02"},
        {"D4 1E 00", "a", "absent"},
    };
    for (const auto& c : cases) {
        const Bytes bytes = hex(c.bytes);
        EXPECT_EQ(lookup(view_of(bytes), c.key), c.found) << c.bytes << " " << c.key;
    }
}

TEST(DictView, ReportsDamageTheWalkMeets) {
    // The third key of each map is not UTF-8: the plain map is read up to a match, the fdmap
    // directory always to its end.
    const Bytes plain_bytes = hex("83 A1 61 01 A1 62 02 A2 FF FE 03");
    const DictView plain = view_of(plain_bytes);
    EXPECT_EQ(lookup(plain, "a"), "01");
    // The lookup of "a" stops at the first entry, before the bad key, but "z" has to read through
    // that key.
    EXPECT_EQ(lookup(plain, "z"), "Invalid(\"typed msgpack value\")");
    const Bytes fdmap_bytes = hex("C7 0E 1E 03 A1 61 00 A1 62 01 A2 FF FE 02 01 02 03");
    const DictView fdmap = view_of(fdmap_bytes);
    // Even the first key fails, because the fdmap directory is checked to its end before any match
    // is returned.
    EXPECT_EQ(lookup(fdmap, "a"), "Invalid(\"typed msgpack value\")");

    const struct {
        DictView::Form form;
        const char* bytes;
        const char* error;
    } cases[] = {
        {DictView::Form::Fdmap, "05 A1 61", "Invalid(\"fdmap count exceeds payload\")"},
        {DictView::Form::Fdmap, "", "Truncated"},
        {DictView::Form::Fdmap, "40", "Truncated"},
        {DictView::Form::Fdmap, "01 A1 61", "Truncated"},             // offset missing
        {DictView::Form::Fdmap, "01 A1 61 05 01", "Truncated"},       // offset past the end
        {DictView::Form::Fdmap, "01 A1 61 00 C1", "Invalid(\"typed msgpack value\")"},
        {DictView::Form::Fdmap, "01 A1 61 FF FF FF FF FF FF FF FF 01", "Truncated"},
        {DictView::Form::MsgpackMap, "", "Truncated"},
        {DictView::Form::MsgpackMap, "A1 61", "Invalid(\"dict: not a msgpack map\")"},
        {DictView::Form::MsgpackMap, "DF 00 00", "Truncated"},
        {DictView::Form::MsgpackMap, "82 A1 62 01", "Truncated"},
        {DictView::Form::MsgpackMap, "81 A1 61 C1", "Invalid(\"typed msgpack value\")"},
    };
    for (const auto& c : cases) {
        const Bytes bytes = hex(c.bytes);
        // Views built straight from a form and raw bytes skip dict_view_from_bytes, so each kind
        // of damage reaches lookup itself: a count beyond the payload, a missing or overlong
        // offset, a bad value at the offset, or plain bytes that are not a map.
        EXPECT_EQ(lookup(DictView(c.form, bytes), "a"), c.error) << c.bytes;
    }
}

TEST(DictView, ListsStringKeysInStoredOrder) {
    // {'a': 1, 2: 3, 'b': 4, 'a': 5} in both forms.
    const std::vector<std::string> expected = {"a", "b", "a"};
    // Non-string keys are skipped and repeats are kept, each in its stored position.
    EXPECT_EQ(keys_of(hex("84 A1 61 01 02 03 A1 62 04 A1 61 05")), expected);
    EXPECT_EQ(keys_of(hex("C7 10 1E 04 A1 61 00 02 01 A1 62 02 A1 61 03 01 03 04 05")), expected);
}

TEST(DictView, IterationEndsQuietlyAtDamage) {
    // A plain map yields the keys before the damage; an fdmap with a damaged directory, or
    // a count larger than the bytes, yields nothing.
    EXPECT_EQ(keys_of(hex("83 A1 61 01 A1 62 02 A2 FF FE 03")), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(keys_of(hex("C7 0E 1E 03 A1 61 00 A1 62 01 A2 FF FE 02 01 02 03")).empty());
    // A count of 5 over three payload bytes yields no keys, where lookup would report the count
    // error.
    EXPECT_TRUE(keys_of(hex("C7 03 1E 05 A1 61")).empty());
    const Bytes short_map = hex("DE 00 09 A1 61 01");
    EXPECT_TRUE(keys(DictView(DictView::Form::MsgpackMap, short_map)).empty());
    const Bytes not_a_map = hex("A1 61");
    EXPECT_TRUE(keys(DictView(DictView::Form::MsgpackMap, not_a_map)).empty());
}

TEST(DictView, ChainsViewsAlongAPath) {
    // {"qz": {"origin": "x"}, "s": "x"} with the inner map an fdmap of its own.
    const Bytes bytes = hex("C7 18 1E 02 A2 71 7A 00 A1 73 0E C7 0B 1E 01 A6 6F 72 69 67 69 6E 00 A1 78 A1 78");
    // A found value is itself bytes that can seed a new view through dict_view_new; a value that
    // is neither map nor fdmap ends the path with the form error.
    const DictView top = view_of(bytes);
    const auto qz = dict_view_lookup(top, "qz");
    ASSERT_TRUE(qz.has_value() && qz->has_value()) << error_of(qz);
    const auto inner = dict_view_new(**qz);
    ASSERT_TRUE(inner.has_value());
    EXPECT_EQ(lookup(*inner, "origin"), "A1 78");
    // A string in the middle of the path ends it.
    const auto s = dict_view_lookup(top, "s");
    ASSERT_TRUE(s.has_value() && s->has_value());
    EXPECT_EQ(error_of(dict_view_new(**s)), "Invalid(\"dict: expected fdmap-ext(30) or msgpack-map\")");
}

}  // namespace
}  // namespace qzfastobjects::typed
