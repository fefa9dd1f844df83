/*
 * Tests CommandValue, a value holding a bool, an unsigned integer, a text or bytes. It covers the
 * value's kind order, equality, success test, text form and serializable form, and how it matches
 * paths in ErrorCodeRegistry. The registry cases depend on the rows pinned in
 * error_code_registry_test.cpp, so changing that table can flip results here.
 */
#include "qzfastobjects/tools/command_value.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

using qzfastobjects::common::Bytes;
using qzfastobjects::tools::CommandValue;

CommandValue B(bool v) { return CommandValue::from_bool(v); }
CommandValue I(std::uint64_t v) { return CommandValue::from_int(v); }
CommandValue S(std::string v) { return CommandValue::from_str(std::move(v)); }
CommandValue Y(Bytes v) { return CommandValue::from_bytes(std::move(v)); }

// The kinds are pinned as 0 to 3 in the order bool, int, text, bytes, so reordering them breaks
// this test.
TEST(CommandValue, KindsKeepTheFrameTagOrder) {
    EXPECT_EQ(static_cast<int>(B(true).kind()), 0);
    EXPECT_EQ(static_cast<int>(I(7).kind()), 1);
    EXPECT_EQ(static_cast<int>(S("x").kind()), 2);
    EXPECT_EQ(static_cast<int>(Y({1}).kind()), 3);
    // Equality is by kind and value: true and 1 are different commands in the core.
    EXPECT_NE(B(true), I(1));
    EXPECT_EQ(S("qz:app:404"), S("qz:app:404"));
}

TEST(CommandValue, CopiesAreDeep) {
    std::string text = "qz:app:404";
    CommandValue original = S(text);
    CommandValue copy = original;
    // Changing the source string after both values exist must leave each of them intact, which
    // shows the text is held by value.
    text[0] = 'X';
    EXPECT_EQ(*copy.if_str(), "qz:app:404");
    EXPECT_EQ(copy, original);
}

// The cases pin these rules: true, only the integer 200, text that is exactly "ok" or ends in
// ":ok" or ":200", and any non-empty bytes, even one zero byte. Matching is case-sensitive and
// nothing is trimmed.
TEST(CommandValue, IsOk) {
    struct Case {
        CommandValue value;
        bool ok;
        const char* why;
    };
    const Case cases[] = {
        {B(true), true, "bool true"},
        {B(false), false, "bool false"},
        {I(200), true, "int 200"},
        {I(0), false, "int 0"},
        {I(201), false, "int 201"},
        {I(UINT64_MAX), false, "int max"},
        {S("ok"), true, "text ok"},
        {S("qz:app:ok"), true, "text ending :ok"},
        {S(":200"), true, "text :200"},
        {S("qz:app:200"), true, "text ending :200"},
        {S("200"), false, "bare 200 is not ok"},
        {S("OK"), false, "case matters"},
        {S("ok "), false, "no trimming"},
        {S("xok"), false, "ok must be whole or after a colon"},
        {S(""), false, "empty text"},
        {S("qz:app:2000"), false, "suffix must be exactly :200"},
        {Y({}), false, "empty bytes"},
        {Y({0x00}), true, "one byte"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.value.is_ok(), c.ok) << c.why;
}

// True and 200 become "ok", and other bools and integers become "qz:error:" plus false or the
// decimal number. Texts pass through unchanged. Bytes are read as UTF-8, with each bad or
// cut-short sequence replaced by one U+FFFD, so 'a' E2 82 'b' gives a, one replacement, b.
TEST(CommandValue, TextForm) {
    struct Case {
        CommandValue value;
        std::string text;
    };
    const Case cases[] = {
        {B(true), "ok"},
        {B(false), "qz:error:false"},
        {I(200), "ok"},
        {I(404), "qz:error:404"},
        {I(0), "qz:error:0"},
        {I(UINT64_MAX), "qz:error:18446744073709551615"},
        {S("qz:app:404"), "qz:app:404"},
        {S(""), ""},
        {S("ok"), "ok"},
        {Y({}), ""},
        {Y({'h', 'i'}), "hi"},
        {Y({0xFF}), "\xEF\xBF\xBD"},
        {Y({'a', 0xE2, 0x82, 'b'}), "a\xEF\xBF\xBD" "b"},  // cut-short sequence is one error
        {Y({0xE2, 0x82, 0xAC}), "\xE2\x82\xAC"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.value.fmt(), c.text) << c.text;
}

// This overload appends to the sink, so the existing "status=" is kept.
TEST(CommandValue, TextFormAppendsToSink) {
    std::string sink = "status=";
    I(503).fmt(sink);
    EXPECT_EQ(sink, "status=qz:error:503");
}

// Only the exact text "ok" folds to true; the integer 200, ":ok" suffixes and bytes spelling ok
// stay as they are, unlike is_ok.
TEST(CommandValue, SerializableFoldsOnlyExactOk) {
    EXPECT_EQ(S("ok").serializable(), B(true));
    const CommandValue unchanged[] = {S("okay"), S("OK"), S(" ok"), S("qz:app:ok"), S(""),
                                      I(1),      I(200), B(false), B(true),    Y({'o', 'k'})};
    for (const CommandValue& v : unchanged) EXPECT_EQ(v.serializable(), v) << v.fmt();
}

struct PathCase {
    CommandValue value;
    std::vector<std::string> path;
    bool expected;
    const char* why;
};

// Each case runs through both overloads, so if one overload drifts from the other the same case
// fails.
void check_paths(const std::vector<PathCase>& cases) {
    for (const PathCase& c : cases) {
        EXPECT_EQ(c.value.is_registry_path(c.path), c.expected) << c.why;
        // The string_view form must agree with the owned-string form.
        std::vector<std::string_view> views(c.path.begin(), c.path.end());
        EXPECT_EQ(c.value.is_registry_path(std::span<const std::string_view>(views)), c.expected) << c.why;
    }
}

// A path equal to a whole row matches only that row's code, while a shorter path matches any row
// it prefixes. So {"app"} finds qz:app:404 but {"app", "BadRequest"} does not.
TEST(CommandValueRegistryPath, ExactAndPrefix) {
    check_paths({
        {S("qz:app:404"), {"app", "NotFound"}, true, "exact row"},
        {S("qz:app:404"), {"NotFound"}, true, "alias row"},
        {S("qz:app:404"), {"app"}, true, "prefix search"},
        {S("qz:app:404"), {"transport"}, false, "other family"},
        {S("qz:app:404"), {"app", "BadRequest"}, false, "exact row with another code"},
        {S("qz:transport:0"), {"NoResponse"}, true, "alias of transport 0"},
        {S("qz:transport:0"), {"transport", "NoResponse"}, true, "transport row"},
        {S("qz:transport:21"), {"transport"}, true, "last transport row by prefix"},
        {S("qz:app:407"), {"app", "PathNotFound"}, true, "app-only code"},
        {S("qz:app:407"), {"PathNotFound"}, false, "no alias for 407"},
        {S("qz:cors:708"), {"cors", "ObjectTypeNotAllowed"}, true, "708 at its row"},
        {S("qz:kdc:898"), {"kdc"}, true, "kdc prefix"},
        {S("qz:app:404"), {"App", "NotFound"}, false, "case-sensitive segments"},
        {S("qz:app:404"), {"app", "NotFound", "Deeper"}, false, "longer than any row"},
        {S("qz:app:404"), {"nope"}, false, "unknown path"},
        {S("qz:app:404 "), {"app", "NotFound"}, false, "code compared byte for byte"},
    });
}

// An exact row decides alone, and deeper rows under it are not searched: {"qz","Types"} refuses
// qz:qz:tps:dnf, which {"qz"} accepts by prefix.
TEST(CommandValueRegistryPath, ExactRowDecidesAlone) {
    check_paths({
        {S("qz:qz:tps:dnf"), {"qz", "Types"}, false, "row qz.Types holds qz:qz:tps"},
        {S("qz:qz:tps"), {"qz", "Types"}, true, "row qz.Types itself"},
        {S("qz:qz:tps:dnf"), {"qz"}, true, "no qz row: prefix search"},
        {S("qz:qz:avl:nex:api"), {"qz", "availability", "Nexus"}, false, "exact row has qz:qz:avl:nex"},
        {S("qz:qz:avl:nex:api"), {"qz", "availability"}, true, "no exact row: prefix"},
        {S("qz:qz:avl:nex:api:transport_error"), {"qz", "availability", "Nexus", "NexusApi"}, false,
         "deepest row sits under an exact row"},
        {S("qz:qz:avl:nex:api:transport_error"),
         {"qz", "availability", "Nexus", "NexusApi", "TransportError"}, true, "five-segment row"},
    });
}

// Row 0 is the only numeric row, with code 1, so true and the integer 1 reach it but "ok" and 200
// do not. An empty path accepts any value equal to some row's code, and bytes never match.
TEST(CommandValueRegistryPath, NonTextCommands) {
    check_paths({
        {B(true), {"ok"}, true, "bool true is row 0"},
        {I(1), {"ok"}, true, "int 1 equals row 0's number"},
        {S("ok"), {"ok"}, false, "row 0's code is not a text"},
        {B(false), {"ok"}, false, "false matches no row"},
        {I(0), {"ok"}, false, "0 matches no row"},
        {I(200), {"ok"}, false, "success by is_ok is not row 0"},
        {B(true), {}, true, "empty path: any row"},
        {I(1), {}, true, "empty path: any row"},
        {S("qz:app:404"), {}, true, "empty path: any row"},
        {S("qz:nope"), {}, false, "empty path, unknown code"},
        {B(false), {}, false, "empty path, false"},
        {Y({'q'}), {"ok"}, false, "bytes never match"},
        {Y(Bytes{'q', 'z', ':', 'a', 'p', 'p', ':', '4', '0', '4'}), {"app", "NotFound"}, false,
         "bytes never match even as the right text"},
        {Y({}), {}, false, "bytes never match"},
        {B(true), {"app"}, false, "no text row holds true"},
    });
}

// Codes are compared as stored, not rebuilt from the path: the layer row holds qz:qz:avl:us, so
// qz:qz:lyr:us matches neither row.
TEST(CommandValueRegistryPath, NearMissCodesAreKept) {
    check_paths({
        {S("qz:qz:avl:us"), {"qz", "layer", "UserShield"}, true, "layer row keeps the avl code"},
        {S("qz:qz:avl:us"), {"qz", "availability", "UserShield"}, true, "availability row"},
        {S("qz:qz:lyr:us"), {"qz", "layer", "UserShield"}, false, "no lyr:us code"},
        {S("qz:qz:lyr:us"), {"qz", "availability", "UserShield"}, false, "no lyr:us code"},
        {S("qz:qz:avl:core:dnscore"), {"qz", "availability", "Core", "CoreApi"}, true, "dnscore"},
        {S("qz:qz:avl:core:api"), {"qz", "availability", "Core", "CoreApi"}, false, "not api"},
        {S("qz:qz:lyr:core:api"), {"qz", "layer", "Core", "CoreApi"}, true, "layer CoreApi ends in api"},
    });
}

}  // namespace
