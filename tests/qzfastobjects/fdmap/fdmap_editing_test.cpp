#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "fdmap_test_support.hpp"

namespace qzfastobjects::fdmap {
namespace {

using namespace testing;
using serialization::Timestamp;

using Path = std::vector<std::string_view>;

// The same map with its entry count in a two-byte form. The splice keeps the stored count
// bytes while a rebuilt level writes them canonically, which shows which editor ran.
Bytes widen_count(const Bytes& ext) {
    const auto payload = fdmap_ext_payload(ext);
    EXPECT_TRUE(payload.has_value());
    EXPECT_LT((*payload)[0], 0x40);
    Bytes wide = {0x40, (*payload)[0]};
    common::append(wide, payload->subspan(1));
    return ext30(wide);
}

Map fifteen_entries() {
    Map entries;
    for (int i = 0; i < 15; ++i) entries.emplace_back(str(std::string(1, static_cast<char>('a' + i))), num(i));
    return entries;
}

struct PathCase {
    const char* name;
    Map input;
    Path path;
    Value value;
    Map expected;
    bool splices;  // whether the splice can do it
};

std::vector<PathCase> path_cases() {
    Map grown = fifteen_entries();
    grown.emplace_back(str("z"), num(9));
    return {
        {"replace nested", {{str("a"), map({{str("x"), num(1)}})}}, {"a", "x"}, num(2),
         {{str("a"), map({{str("x"), num(2)}})}}, true},
        {"insert into the last map", {{str("a"), map({{str("x"), num(1)}})}}, {"a", "y"}, num(2),
         {{str("a"), map({{str("x"), num(1)}, {str("y"), num(2)}})}}, true},
        {"replace the whole top value", {{str("a"), num(1)}, {str("b"), num(2)}}, {"a"}, str("long text"),
         {{str("a"), str("long text")}, {str("b"), num(2)}}, true},
        {"shrink a value before others",
         {{str("k"), num(0)}, {str("a"), map({{str("x"), str("a longer text")}})}, {str("z"), num(3)}},
         {"a", "x"}, num(1), {{str("k"), num(0)}, {str("a"), map({{str("x"), num(1)}})}, {str("z"), num(3)}}, true},
        {"three levels of plain maps",
         {{str("a"), map({{str("q"), num(0)}, {str("b"), map({{str("c"), num(1)}})}})}, {str("z"), num(2)}},
         {"a", "b", "c"}, map({{str("deep"), num(7)}}),
         {{str("a"), map({{str("q"), num(0)}, {str("b"), map({{str("c"), map({{str("deep"), num(7)}})}})}})},
          {str("z"), num(2)}},
         true},
        {"first of a repeated key", {{str("a"), map({{str("x"), num(1)}})}, {str("a"), map({{str("x"), num(1)}})}},
         {"a", "x"}, num(5), {{str("a"), map({{str("x"), num(5)}})}, {str("a"), map({{str("x"), num(1)}})}}, true},
        {"fixmap reaching 16 entries", {{str("a"), Value(fifteen_entries())}}, {"a", "z"}, num(9),
         {{str("a"), Value(grown)}}, false},
        {"scalar on the path", {{str("a"), num(5)}}, {"a", "b", "c"}, num(1),
         {{str("a"), map({{str("b"), map({{str("c"), num(1)}})}})}}, false},
        {"missing intermediate key", {{str("a"), map({{str("b"), num(1)}})}}, {"a", "q", "r"}, num(1),
         {{str("a"), map({{str("b"), num(1)}, {str("q"), map({{str("r"), num(1)}})}})}}, false},
        {"missing top key", {{str("k"), num(1)}}, {"a", "b"}, num(2),
         {{str("k"), num(1)}, {str("a"), map({{str("b"), num(2)}})}}, false},
        {"repeated key on the general path", {{str("a"), num(5)}, {str("a"), num(6)}}, {"a", "b"}, num(2),
         {{str("a"), map({{str("b"), num(2)}})}, {str("a"), num(6)}}, false},
        {"integer keys never match", {{num(1), map({{str("x"), num(1)}})}}, {"1", "x"}, num(2),
         {{num(1), map({{str("x"), num(1)}})}, {str("1"), map({{str("x"), num(2)}})}}, false},
        {"nested fdmap stays an fdmap", {{str("a"), fdmap_value({{str("x"), num(1)}})}}, {"a", "x"}, num(2),
         {{str("a"), fdmap_value({{str("x"), num(2)}})}}, false},
        {"fdmap below a plain map", {{str("a"), map({{str("m"), fdmap_value({{str("x"), num(1)}})}})}},
         {"a", "m", "y"}, num(2),
         {{str("a"), map({{str("m"), fdmap_value({{str("x"), num(1)}, {str("y"), num(2)}})}})}}, false},
    };
}

TEST(FdmapSetPath, EditsEachShapeOfPath) {
    for (const PathCase& c : path_cases()) {
        SCOPED_TRACE(c.name);
        const Bytes input = fdmap_bytes(c.input);
        const Bytes expected = fdmap_bytes(c.expected);
        ASSERT_TRUE(valid_fdmap(input));

        const auto edited = fdmap_set_path(input, c.path, c.value);
        EXPECT_EQ(hex_of(edited), to_hex(expected));
        // The level-by-level rebuild gives the same canonical bytes.
        EXPECT_EQ(hex_of(set_path_fdmap_level(input, c.path, c.value)), to_hex(expected));

        const Bytes wide_input = widen_count(input);
        const Bytes wide_result = c.splices ? widen_count(expected) : expected;
        EXPECT_EQ(hex_of(fdmap_set_path(wide_input, c.path, c.value)), to_hex(wide_result));
        if (edited) {
            EXPECT_TRUE(valid_fdmap(*edited));
        }
    }
}

TEST(FdmapSetPath, StartsFromTheEmptyMap) {
    const Path path = {"a", "b"};
    const auto edited = fdmap_set_path({}, path, num(1));
    EXPECT_EQ(hex_of(edited), "D7 1E 01 A1 61 00 81 A1 62 01");
}

TEST(FdmapSetPath, SplicesOnlyWhatMoves) {
    // {"a": {"x": 1}}: the key bytes and count byte stay, the value byte changes.
    const Bytes input = hex("D7 1E 01 A1 61 00 81 A1 78 01");
    const Path x = {"a", "x"}, y = {"a", "y"};
    EXPECT_EQ(hex_of(fdmap_set_path(input, x, num(2))), "D7 1E 01 A1 61 00 81 A1 78 02");
    EXPECT_EQ(hex_of(fdmap_set_path(input, y, num(2))), "C7 0B 1E 01 A1 61 00 82 A1 78 01 A1 79 02");
}

TEST(FdmapSetPath, ShiftsTheOffsetsAfterTheEdit) {
    // A string of 70 bytes moves the next offset past 63, so its QuicVarint widens too.
    const Bytes input = fdmap_bytes({{str("a"), num(1)}, {str("b"), map({{str("x"), num(1)}})}, {str("c"), num(3)}});
    const Path path = {"b", "x"};
    const auto edited = fdmap_set_path(widen_count(input), path, str(std::string(68, 'y')));
    ASSERT_TRUE(edited.has_value()) << error_of(edited);
    const Bytes expected = fdmap_bytes({{str("a"), num(1)}, {str("b"), map({{str("x"), str(std::string(68, 'y'))}})},
                                        {str("c"), num(3)}});
    EXPECT_EQ(to_hex(*edited), to_hex(widen_count(expected)));
    const auto payload = fdmap_ext_payload(*edited).value();
    // count (2 bytes), a @0, b @1, c @ 1 + 3 + 70 = 74 in two bytes
    EXPECT_EQ(to_hex(payload.first(13)), "40 03 A1 61 00 A1 62 01 A1 63 40 4A 01");
}

TEST(FdmapSetPath, KeepsAWideMapHeaderWhenInserting) {
    // A map16 holding one entry stays a map16, so the splice can still insert.
    Bytes input = hex("01 A1 61 00 DE 00 01 A1 78 01");
    input = ext30(input);
    const Path path = {"a", "y"};
    EXPECT_EQ(hex_of(fdmap_set_path(input, path, num(2))), "C7 0D 1E 01 A1 61 00 DE 00 02 A1 78 01 A1 79 02");
}

TEST(FdmapSetPath, ReportsWhatCannotBeEdited) {
    const Path path = {"a", "b"};
    const struct {
        const char* bytes;
        const char* error;
    } cases[] = {
        {"80", "Invalid(\"set_path: not an ext\")"},
        {"A1 61", "Invalid(\"set_path: not an ext\")"},
        {"C7 05 1F 01 A1 61 00 01", "Invalid(\"not an fdmap ext\")"},
        {"C7", "Truncated"},
        {"C7 05", "Truncated"},
        {"D5 1E 05 00", "Invalid(\"set_path: fdmap count exceeds payload\")"},
        {"D4 1E 01", "Truncated"},
        {"C7 02 1E 01 C1", "Invalid(\"fdmap msgpack value\")"},
        {"C7 04 1E 01 A1 61 00", "Truncated"},                       // value missing
        {"C7 05 1E 01 A1 61 00 C1", "Invalid(\"fdmap msgpack value\")"},
        {"C7 07 1E 01 A1 61 00 81 A1 62", "Truncated"},              // nested value cut off
        {"C7 06 1E 01 A1 61 00 82 C1", "Invalid(\"fdmap msgpack value\")"},
        {"C7 09 1E 01 A1 61 00 01", "Truncated"},  // the header promises more than there is
        // {"a": {"x": 1}}, which the splice could edit, under a header that promises one byte
        // more than follows, and followed by bytes of no value: the header decides.
        {"C7 09 1E 01 A1 61 00 81 A1 78 01", "Truncated"},
        {"D7 1E 01 A1 61 00 81 A1 78 01 00 00", "Invalid(\"fdmap msgpack value\")"},
    };
    for (const auto& c : cases) EXPECT_EQ(error_of(fdmap_set_path(hex(c.bytes), path, num(1))), c.error) << c.bytes;

    const Bytes good = fdmap_bytes({{str("a"), map({})}});
    EXPECT_EQ(error_of(fdmap_set_path(good, path, Value(Timestamp{2'000'000'000, 0}))),
              "Invalid(\"fdmap msgpack value\")");
    EXPECT_EQ(error_of(set_path_fdmap_level(good, Path{}, num(1))), "Invalid(\"set_path: empty segment\")");
    EXPECT_EQ(error_of(fdmap_set_path(good, Path{}, num(1))), "Invalid(\"set_path: empty segment\")");
}

TEST(SetPathMapLevel, BuildsOrEditsOneSlot) {
    const Path bc = {"b", "c"};
    EXPECT_EQ(hex_of(set_path_map_level(std::nullopt, bc, num(1))), "81 A1 62 81 A1 63 01");
    EXPECT_EQ(hex_of(set_path_map_level(hex("A1 78"), bc, num(1))), "81 A1 62 81 A1 63 01");
    EXPECT_EQ(hex_of(set_path_map_level(hex("A1 78"), Path{}, num(1))), "01");
    EXPECT_EQ(hex_of(set_path_map_level(hex("81 A1 62 05"), bc, num(1))), "81 A1 62 81 A1 63 01");
    EXPECT_EQ(hex_of(set_path_map_level(hex("DE 00 00"), bc, num(1))), "DE 00 01 A1 62 81 A1 63 01");
    EXPECT_EQ(error_of(set_path_map_level(hex("DE 00"), bc, num(1))), "Truncated");
}

// The nesting limit of the format holds for edits as well: an edit never has to walk more
// fdmap levels than a valid map can have.
TEST(FdmapSetPath, StopsAtTheNestingLimit) {
    auto nested = [](std::size_t levels) {
        Bytes bytes = fdmap_bytes({});
        for (std::size_t i = 0; i < levels; ++i) {
            const auto payload = fdmap_ext_payload(bytes).value();
            bytes = fdmap_bytes({{str("a"), Value(Ext{30, Bytes(payload.begin(), payload.end())})}});
        }
        return bytes;
    };
    const Path path(34, "a");
    EXPECT_TRUE(fdmap_set_path(nested(32), Path(33, "a"), num(1)).has_value());
    EXPECT_EQ(error_of(fdmap_set_path(nested(40), path, num(1))), "Invalid(\"fdmap nesting too deep\")");
}

TEST(FdmapSetPath, HandlesVeryLongPaths) {
    // Plain maps nested thousands deep, and a path through every level of them.
    constexpr std::size_t kDepth = 20000;
    Bytes inner;
    for (std::size_t i = 0; i < kDepth; ++i) common::append(inner, hex("81 A1 61"));
    inner.push_back(0x01);
    Bytes payload = hex("01 A1 61 00");
    common::append(payload, inner);
    const Bytes input = ext30(payload);
    const Path path(kDepth + 1, "a");
    const auto edited = fdmap_set_path(input, path, num(2));
    ASSERT_TRUE(edited.has_value()) << error_of(edited);
    EXPECT_EQ(edited->size(), input.size());
    EXPECT_EQ(edited->back(), 0x02);
    // Missing keys all the way down build the maps without recursion.
    const auto built = fdmap_set_path({}, path, num(2));
    ASSERT_TRUE(built.has_value());
    EXPECT_EQ(built->back(), 0x02);
}

// An editor over a payload that must pass verification first; the payload outlives it.
FdmapEditor editor_of(common::ByteSpan payload) {
    auto verified = verify_fdmap(payload);
    EXPECT_TRUE(verified.has_value()) << error_of(verified);
    return FdmapEditor(std::move(verified).value());
}

TEST(FdmapEditor, SetsTopLevelFields) {
    const Bytes input = fdmap_bytes({{str("a"), num(1)}, {num(2), num(2)}, {str("a"), num(3)}, {str("b"), num(4)}});
    FdmapEditor editor = editor_of(fdmap_ext_payload(input).value());
    editor.set("c", num(1));
    editor.set("a", str("new"));
    editor.set("d", num(2));
    editor.set("c", num(3));  // keeps its place ahead of "d"
    EXPECT_EQ(editor.pending_count(), 3u);
    const auto applied = std::move(editor).apply();
    const Bytes expected = fdmap_bytes({{str("a"), str("new")}, {num(2), num(2)}, {str("a"), num(3)},
                                        {str("b"), num(4)}, {str("c"), num(3)}, {str("d"), num(2)}});
    EXPECT_EQ(hex_of(applied), to_hex(expected));
}

TEST(FdmapEditor, WritesCanonicalBytesFromAnyOffsets) {
    // Offsets in a wide form, and bytes after the last value that no entry reaches.
    const Bytes payload = hex("02 A1 61 40 00 A1 62 01 01 02 FF");
    FdmapEditor editor = editor_of(payload);
    editor.set("b", num(5));
    EXPECT_EQ(hex_of(std::move(editor).apply()), to_hex(fdmap_bytes({{str("a"), num(1)}, {str("b"), num(5)}})));
    const Bytes empty = hex("00");
    EXPECT_EQ(hex_of(editor_of(empty).apply()), "D4 1E 00");
}

// Every editor takes each value where its stored offset leads, as the readers do, so an edit
// leaves the other fields as they were read.
TEST(FdmapEditing, KeepsFieldsWhereTheReadersFindThem) {
    // {"a": 2, "b": 1} with the values stored in the other order.
    const Bytes swapped = hex("02 A1 61 01 A1 62 00 01 02");
    ASSERT_EQ(decode_fdmap_entries(swapped).value(), map({{str("a"), num(2)}, {str("b"), num(1)}}));
    FdmapEditor editor = editor_of(swapped);
    editor.set("c", num(3));
    const auto applied = std::move(editor).apply();
    ASSERT_TRUE(applied.has_value()) << error_of(applied);
    EXPECT_EQ(entries_of(*applied), Map({{str("a"), num(2)}, {str("b"), num(1)}, {str("c"), num(3)}}));
    EXPECT_TRUE(valid_fdmap(*applied));

    // Layouts the splice cannot keep: it copies the stored bytes around the edit, so these go
    // to the rebuild, which writes the entries as the readers see them.
    const Path path = {"a", "x"};
    const struct {
        const char* payload;
        Map expected;
    } cases[] = {
        // {"a": {"x": 1}, "b": 5} with the values the other way round: the first stored value
        // is not the first entry's.
        {"02 A1 61 01 A1 62 00 05 81 A1 78 01", {{str("a"), map({{str("x"), num(2)}})}, {str("b"), num(5)}}},
        {"01 A1 61 01 FF 81 A1 78 01", {{str("a"), map({{str("x"), num(2)}})}}},     // a gap before the value
        {"01 A1 61 00 81 A1 78 01 FF", {{str("a"), map({{str("x"), num(2)}})}}},     // a byte after the last value
    };
    for (const auto& c : cases) {
        const Bytes input = ext30(hex(c.payload));
        const Bytes expected = fdmap_bytes(c.expected);
        EXPECT_EQ(hex_of(fdmap_set_path(input, path, num(2))), to_hex(expected)) << c.payload;
        EXPECT_EQ(hex_of(set_path_fdmap_level(input, path, num(2))), to_hex(expected)) << c.payload;
    }
}

TEST(FdmapEditing, RefusesWhatTheReadersRefuse) {
    const struct {
        const char* payload;
        const char* error;
    } cases[] = {
        {"", "Truncated"},
        {"05", "Invalid(\"fdmap count exceeds payload\")"},
        {"02 A1 61 00 01", "Truncated"},
        {"01 A1 61 00", "Truncated"},
        {"01 A1 61 00 C1", "Invalid(\"fdmap msgpack value\")"},
        {"01 A1 61 07 01", "Truncated"},                           // offset past the end
        {"02 A1 61 00 A1 62 00 01", "Invalid(\"fdmap values overlap\")"},
    };
    for (const auto& c : cases) {
        const Bytes payload = hex(c.payload);
        EXPECT_EQ(error_of(verify_fdmap(payload)), c.error) << c.payload;
        EXPECT_EQ(error_of(decode_fdmap_entries(payload)), c.error) << c.payload;
        // The path editors say the same, with their own word for the count.
        const std::string path_error = c.error == std::string("Invalid(\"fdmap count exceeds payload\")")
                                           ? "Invalid(\"set_path: fdmap count exceeds payload\")"
                                           : c.error;
        EXPECT_EQ(error_of(fdmap_set_path(ext30(payload), Path{"a", "b"}, num(1))), path_error) << c.payload;
        EXPECT_EQ(error_of(set_path_fdmap_level(ext30(payload), Path{"a", "b"}, num(1))), path_error) << c.payload;
    }
    const Bytes empty = hex("00");
    FdmapEditor editor = editor_of(empty);
    editor.set("a", Value(Timestamp{2'000'000'000, 0}));
    EXPECT_EQ(error_of(std::move(editor).apply()), "Invalid(\"fdmap msgpack value\")");
}

}  // namespace
}  // namespace qzfastobjects::fdmap
