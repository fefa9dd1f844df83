/*
 * Tests the object readers, which take their fields from the "zvis" map inside the "qz" entry of a
 * request's cookies. object_summary runs every reader on one request and joins the answers, and
 * kDefaults is the line expected when nothing usable is stored. The cases check full values in
 * every cookie form, defaults for absent, damaged and misplaced data, how each value kind is taken
 * by each reader, and that only the first of equal keys is looked at.
 */
#include <gtest/gtest.h>

#include <string>

#include "qzfastobjects/server_side/object_fields.hpp"
#include "server_side_test_support.hpp"

namespace qzfastobjects::server_side {
namespace {

using namespace testing;

// Every object reader's answer on one line.
std::string object_summary(const Cookies& cookies) {
    // No identity is passed, so only the cookies are read.
    const RsQzRequest c = request_of(cookies);
    // Text readers are quoted, owner is the one optional value and prints none when absent, wide
    // integers go through wide_text, and the type name is wrapped in std::string for
    // concatenation.
    return "name=\"" + object_name(c) + "\" owner=" + shown_int(object_owner(c)) + " zvisid=" + wide_text(zvisid(c)) +
           " nickname=\"" + object_nickname(c) + "\" type=" + wide_text(object_type_code(c)) + "/" +
           std::string(object_type_name(c)) + " session=" + wide_text(session_id(c)) + " description=\"" +
           object_description(c) + "\" viewing=" + wide_text(viewing_type(c)) +
           " of_conf=" + (officially_confirmed(c) ? "true" : "false");
}

// Absent fields give empty text, zero, the type name "vok" and false; only owner becomes none.
const std::string kDefaults =
    "name=\"\" owner=none zvisid=0 nickname=\"\" type=0/vok session=0 description=\"\" viewing=0 of_conf=false";

// The fields are nested two levels, {"qz": {"zvis": fields}}; in the NestedFdmaps form both levels
// become embedded fdmaps.
Map zvis_fields(Map fields) { return {{str("qz"), map({{str("zvis"), Value(std::move(fields))}})}}; }

// Extreme values: owner is negative, and zvisid is 2^64-1, which must print in full, so the reader
// keeps it past the signed 64-bit range.
TEST(ObjectFields, ReadEveryFieldInEveryForm) {
    const Map cookies = zvis_fields({
        {str("name"), str("shop")},
        {str("owner"), num(-5)},
        {str("zvisid"), uint(18446744073709551615u)},
        {str("nickname"), str("sh")},
        {str("object_type"), num(255)},
        {str("session_id"), num(7)},
        {str("description"), str("a shop")},
        {str("viewing_type"), num(3)},
        {str("of_conf"), boolean(true)},
    });
    for (Form form : kForms) {
        SCOPED_TRACE(form_name(form));
        EXPECT_EQ(object_summary(cookies_in(form, cookies)),
                  "name=\"shop\" owner=-5 zvisid=18446744073709551615 nickname=\"sh\" type=255/freenet session=7 "
                  "description=\"a shop\" viewing=3 of_conf=true");
    }
}

TEST(ObjectFields, DefaultsForAbsentDamagedAndMisplacedValues) {
    // These are Cookies rather than maps because damaged inputs come as raw bytes through
    // store_of.
    const struct {
        const char* name;
        Cookies cookies;
    } cases[] = {
        {"no cookies", Cookies()},
        {"no qz", cookies_in(Form::Fdmap, {{str("a"), num(1)}})},
        {"qz not a map", cookies_in(Form::Fdmap, {{str("qz"), str("zvis")}})},
        {"zvis not a map", cookies_in(Form::Fdmap, {{str("qz"), map({{str("zvis"), array({num(1)})}})}})},
        {"empty zvis", cookies_in(Form::PlainMap, zvis_fields({}))},
        {"damaged map", store_of("82 A1 71 A1")},
        {"damaged fdmap", store_of("C7 05 1E 06 A1 61 00 01")},
        {"not a map", store_of("A2 71 7A")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(object_summary(c.cookies), kDefaults);
    }
}

// One field stored with one value: what its reader gives.
TEST(ObjectFields, ValueKindsDecideTheResult) {
    // reader is a plain function pointer; the captureless lambdas convert to it, and each one
    // turns its reader's result into text.
    const struct {
        const char* field;
        Value stored;
        std::string (*reader)(const RsQzRequest&);
        const char* expected;
    } cases[] = {
        {"name", num(1), [](const RsQzRequest& c) { return object_name(c); }, ""},
        {"name", Value(serialization::Bin{{0x61}}), [](const RsQzRequest& c) { return object_name(c); }, ""},
        {"nickname", Value(), [](const RsQzRequest& c) { return object_nickname(c); }, ""},
        {"description", str("d"), [](const RsQzRequest& c) { return object_description(c); }, "d"},
        {"owner", str("5"), [](const RsQzRequest& c) { return shown_int(object_owner(c)); }, "none"},
        {"owner", num(0), [](const RsQzRequest& c) { return shown_int(object_owner(c)); }, "0"},
        {"owner", Value(1.0), [](const RsQzRequest& c) { return shown_int(object_owner(c)); }, "none"},
        {"zvisid", num(-5), [](const RsQzRequest& c) { return wide_text(zvisid(c)); }, "-5"},
        {"zvisid", Value(serialization::BigInt{{0x01, 0x00}}), [](const RsQzRequest& c) { return wide_text(zvisid(c)); }, "0"},
        {"session_id", boolean(true), [](const RsQzRequest& c) { return wide_text(session_id(c)); }, "0"},
        {"viewing_type", uint(1u << 31), [](const RsQzRequest& c) { return wide_text(viewing_type(c)); }, "2147483648"},
        // Type names: only codes of the table have one.
        {"object_type", num(2), [](const RsQzRequest& c) { return std::string(object_type_name(c)); }, "user"},
        {"object_type", num(255), [](const RsQzRequest& c) { return std::string(object_type_name(c)); }, "freenet"},
        {"object_type", num(1), [](const RsQzRequest& c) { return std::string(object_type_name(c)); }, "vok"},
        {"object_type", num(10), [](const RsQzRequest& c) { return std::string(object_type_name(c)); }, "vok"},
        {"object_type", num(-1), [](const RsQzRequest& c) { return std::string(object_type_name(c)); }, "vok"},
        {"object_type", num(std::int64_t{1} << 32), [](const RsQzRequest& c) { return std::string(object_type_name(c)); }, "vok"},
        {"object_type", uint(18446744073709551615u), [](const RsQzRequest& c) { return std::string(object_type_name(c)); }, "vok"},
        {"object_type", str("2"), [](const RsQzRequest& c) { return std::string(object_type_name(c)); }, "vok"},
        {"object_type", str("2"), [](const RsQzRequest& c) { return wide_text(object_type_code(c)); }, "0"},
        {"object_type", num(1), [](const RsQzRequest& c) { return wide_text(object_type_code(c)); }, "1"},
        // Only the boolean true confirms.
        {"of_conf", boolean(false), [](const RsQzRequest& c) { return std::to_string(officially_confirmed(c)); }, "0"},
        {"of_conf", num(1), [](const RsQzRequest& c) { return std::to_string(officially_confirmed(c)); }, "0"},
        {"of_conf", str("true"), [](const RsQzRequest& c) { return std::to_string(officially_confirmed(c)); }, "0"},
    };
    // The trace carries the stored value's encoding in hex, so a failure names the exact bytes.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " = " + to_hex(encoded(c.stored)));
        for (Form form : kForms) {
            SCOPED_TRACE(form_name(form));
            // The field is stored alone in zvis. For example, uint(1u << 31) as viewing_type reads
            // 2147483648, while the text "2" as object_type gives code 0 and name "vok", the same
            // as no value.
            EXPECT_EQ(c.reader(request_of(cookies_in(form, zvis_fields({{str(c.field), c.stored}})))), c.expected);
        }
    }
}

// The first "qz" and its first "zvis" are read, and within it the first "name", so the name is
// "first"; zvisid appears only under later duplicates and reads 0, which shows those duplicates
// are never searched.
TEST(ObjectFields, TheFirstOfEqualKeysIsRead) {
    const Map cookies = {
        {str("qz"), map({{str("zvis"), map({{str("name"), str("first")}, {str("name"), str("second")}})},
                         {str("zvis"), map({{str("zvisid"), num(9)}})}})},
        {str("qz"), map({{str("zvis"), map({{str("zvisid"), num(8)}})}})},
    };
    // The result is checked in every form, since each form stores duplicate keys in its own
    // encoding.
    for (Form form : kForms) {
        SCOPED_TRACE(form_name(form));
        const RsQzRequest store = request_of(cookies_in(form, cookies));
        EXPECT_EQ(object_name(store), "first");
        EXPECT_EQ(wide_text(zvisid(store)), "0");
    }
}

}  // namespace
}  // namespace qzfastobjects::server_side
