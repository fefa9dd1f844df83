/*
 * Checks the two var-array payload layouts, sequential and directory, by writing items with
 * var_array_seq_bytes and var_array_dir_bytes and reading them back through the header readers,
 * vararray_item and the cursors. Both layouts start with a kind byte (00 for Str, 01 for Bin in
 * the expected bytes) and an item count. The sequential form then puts each item's length before
 * its bytes. The directory form lists each item's start offset, then packs all item bytes, with
 * the last item running to the end. Header readers reject damage they can see up front, and item
 * lookups report the rest as missing.
 */
#include "qzfastobjects/typed/vararray.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qzfastobjects/serialization/ext_code.hpp"
#include "typed_test_support.hpp"

namespace qzfastobjects::typed {
namespace {

using serialization::ext_code::kVarArrayDir;
using serialization::ext_code::kVarArraySeq;
using testing::error_of;
using testing::ext_hex;
using testing::hex;
using testing::to_hex;

std::vector<std::string> items_of(const VarArrayView& view) {
    std::vector<std::string> out;
    for (std::uint64_t i = 0; i < view.count; ++i) {
        const auto item = vararray_item(view, i);
        out.push_back(item ? std::string(common::as_text(*item)) : "<none>");
    }
    return out;
}

// Walks the same items with a VarArrayCursor. It checks that index() counts each step and that the
// cursor yields nothing once count items are used, so its output can be compared with items_of.
std::vector<std::string> cursor_items_of(const VarArrayView& view) {
    std::vector<std::string> out;
    VarArrayCursor cursor(view);
    for (std::uint64_t i = 0; i < view.count; ++i) {
        EXPECT_EQ(cursor.index(), i);
        const auto item = cursor.next();
        out.push_back(item ? std::string(common::as_text(*item)) : "<none>");
    }
    EXPECT_FALSE(cursor.next().has_value());
    return out;
}

TEST(VarArrayWriter, LaysOutBothForms) {
    const std::vector<std::string> text = {"a", "bc"};
    // Sequential: kind 00, count 02, then length 01 before "a" and length 02 before "bc".
    // Directory: the same kind and count, offsets 00 and 01, then "abc" packed with no lengths.
    EXPECT_EQ(ext_hex(var_array_seq_bytes(VarKind::Str, text), kVarArraySeq), "00 02 01 61 02 62 63");
    EXPECT_EQ(ext_hex(var_array_dir_bytes(VarKind::Str, text), kVarArrayDir), "00 02 00 01 61 62 63");
    const std::vector<Bytes> bytes = {hex(""), hex("FF 00")};
    // An empty Bin item still takes a length byte (00) in the sequential form, and it shares start
    // offset 00 with the next item in the directory form.
    EXPECT_EQ(ext_hex(var_array_seq_bytes(VarKind::Bin, bytes), kVarArraySeq), "01 02 00 02 FF 00");
    EXPECT_EQ(ext_hex(var_array_dir_bytes(VarKind::Bin, bytes), kVarArrayDir), "01 02 00 00 FF 00");
    // With no items, both forms shrink to the kind byte and a zero count.
    EXPECT_EQ(ext_hex(var_array_seq_bytes(VarKind::Bin, std::span<const ByteSpan>{}), kVarArraySeq), "01 00");
    EXPECT_EQ(ext_hex(var_array_dir_bytes(VarKind::Str, std::span<const ByteSpan>{}), kVarArrayDir), "00 00");
}

TEST(VarArrayWriter, LongItemsGetWideLengthsAndOffsets) {
    // A 64-byte item no longer fits one length byte. Its length is written as the two bytes 40 40,
    // both as the sequential length and as the directory offset of the second item.
    const std::vector<std::string> items = {std::string(64, 'x'), "y"};
    const auto seq = var_array_seq_bytes(VarKind::Str, items);
    ASSERT_TRUE(seq.has_value());
    const auto& seq_payload = seq->as<serialization::Ext>().payload;
    EXPECT_EQ(to_hex(ByteSpan(seq_payload).first(4)), "00 02 40 40");
    const auto dir = var_array_dir_bytes(VarKind::Str, items);
    ASSERT_TRUE(dir.has_value());
    const auto& dir_payload = dir->as<serialization::Ext>().payload;
    EXPECT_EQ(to_hex(ByteSpan(dir_payload).first(5)), "00 02 00 40 40");
    // Directory size: kind, count, offset 00 and the two-byte offset 40 40 make 5 bytes, followed
    // by 64 + 1 = 65 item bytes.
    EXPECT_EQ(dir_payload.size(), 5u + 65u);
}

TEST(VarArrayWriter, PayloadPastTheCeilingIsTooLarge) {
    // Items share one buffer: the size is judged before anything is copied.
    const Bytes block(1 << 20, 0x41);
    // 4096 items of 2^20 bytes each total 2^32 bytes of item data, and both writers refuse this
    // with TooLarge.
    const std::vector<ByteSpan> items(4096, ByteSpan(block));
    EXPECT_EQ(error_of(var_array_seq_bytes(VarKind::Bin, items)), "TooLarge");
    EXPECT_EQ(error_of(var_array_dir_bytes(VarKind::Bin, items)), "TooLarge");
}

TEST(VarArrayReader, ReadsBackWhatTheWritersWrote) {
    // Covers an empty item, a one-byte item, a 300-byte item that needs a wide length, and an item
    // after it, so a wide entry must not shift what follows.
    const std::vector<std::string> items = {"", "a", std::string(300, 'z'), "bc"};
    for (bool directory : {false, true}) {
        const auto value = directory ? var_array_dir_bytes(VarKind::Str, items) : var_array_seq_bytes(VarKind::Str, items);
        ASSERT_TRUE(value.has_value());
        const auto& payload = value->as<serialization::Ext>().payload;
        const auto view = directory ? vararray_dir_header(payload) : vararray_seq_header(payload);
        ASSERT_TRUE(view.has_value()) << view.error().debug();
        EXPECT_EQ(view->kind, VarKind::Str);
        EXPECT_EQ(view->count, items.size());
        EXPECT_EQ(items_of(*view), items);
        EXPECT_EQ(cursor_items_of(*view), items);
        // Index count is one past the end and must give no item.
        EXPECT_FALSE(vararray_item(*view, items.size()).has_value());
    }
}

TEST(VarArrayReader, HeaderErrors) {
    struct Case {
        bool directory;
        const char* payload;
        const char* error;
    };
    // Each row names the form, the payload hex and the expected error. "00 40" shows that a count
    // byte of 40 opens a wider form that is then cut off. "01 03 00" claims three items with one
    // byte left. The directory rows with offsets 01 then 00, or with an offset of 03 over two data
    // bytes, show that offsets must not decrease and must stay inside the data.
    const Case cases[] = {
        {false, "", "Truncated"},
        {true, "", "Truncated"},
        {false, "02 00", R"(Invalid("vararray tag"))"},
        {true, "02 00", R"(Invalid("vararray tag"))"},
        {false, "00", "Truncated"},
        {true, "01", "Truncated"},
        {false, "00 40", "Truncated"},
        {true, "01 03 00", R"(Invalid("vararray count exceeds payload"))"},
        {false, "01 03 00", R"(Invalid("vararray count exceeds payload"))"},
        {true, "01 02 01 00 41 42", R"(Invalid("vararray offset"))"},
        {true, "01 02 00 03 41 42", R"(Invalid("vararray offset"))"},
        {true, "01 01 03 41 42", R"(Invalid("vararray offset"))"},
        {true, "01 02 00 40", "Truncated"},
        // A cut directory counts before any offset is judged.
        {true, "01 03 05 00 40", "Truncated"},
    };
    for (const Case& c : cases) {
        const auto payload = hex(c.payload);
        const auto view = c.directory ? vararray_dir_header(payload) : vararray_seq_header(payload);
        EXPECT_EQ(error_of(view), c.error) << c.payload;
    }
}

TEST(VarArrayReader, DirectoryIgnoresBytesBeforeTheFirstOffset) {
    // Offsets 02 and 03 point past the two bytes 58 58 at the start of the data. The items are
    // therefore 2..3 ("a") and 3..5 ("bc"), and the skipped bytes are never returned.
    const auto payload = hex("00 02 02 03 58 58 61 62 63");
    const auto view = vararray_dir_header(payload);
    ASSERT_TRUE(view.has_value());
    EXPECT_EQ(items_of(*view), (std::vector<std::string>{"a", "bc"}));
    EXPECT_EQ(cursor_items_of(*view), (std::vector<std::string>{"a", "bc"}));
    // A zero count reads as empty even with bytes after it.
    const auto no_items = hex("00 00 41 42");
    const auto empty = vararray_dir_header(no_items);
    ASSERT_TRUE(empty.has_value());
    EXPECT_EQ(empty->count, 0u);
}

TEST(VarArrayReader, SequentialDamageShowsOnlyWhenIndexed) {
    // Count 1 with a claimed length of 05 but only one byte behind it: the header still reads, and
    // only the item lookup fails.
    const auto payload = hex("01 01 05 41");
    const auto view = vararray_seq_header(payload);
    ASSERT_TRUE(view.has_value());
    EXPECT_FALSE(vararray_item(*view, 0).has_value());
    EXPECT_EQ(cursor_items_of(*view), (std::vector<std::string>{"<none>"}));

    // After a bad item nothing further can be found; the items before it still read.
    const auto later = hex("00 03 01 61 09 62 01 63");
    // The second item claims 09 bytes and overruns the payload. Because the third item's start
    // depends on the second's length, the third item is lost too, even though its bytes are
    // intact.
    const auto broken = vararray_seq_header(later);
    ASSERT_TRUE(broken.has_value());
    const std::vector<std::string> expected = {"a", "<none>", "<none>"};
    EXPECT_EQ(items_of(*broken), expected);
    EXPECT_EQ(cursor_items_of(*broken), expected);

    // A length of the widest form must not wrap the bounds check.
    const auto widest = hex("01 01 FF FF FF FF FF FF FF FF");
    const auto huge = vararray_seq_header(widest);
    ASSERT_TRUE(huge.has_value());
    // The lookup must report no item rather than a range that wrapped past the payload end.
    EXPECT_FALSE(vararray_item(*huge, 0).has_value());
}

TEST(OffsetTable, EntriesAndMissingOnes) {
    // offset_table_entry(table, count, data size, index) returns the item's start offset, and as
    // its end the next offset, or the data size for the last item. Offsets 00 01 03 over 5 bytes
    // give 0..1, 1..3 and 3..5.
    const auto directory = hex("00 01 03");
    EXPECT_EQ(offset_table_entry(directory, 3, 5, 0), (ItemRange{0, 1}));
    EXPECT_EQ(offset_table_entry(directory, 3, 5, 1), (ItemRange{1, 3}));
    EXPECT_EQ(offset_table_entry(directory, 3, 5, 2), (ItemRange{3, 5}));
    EXPECT_FALSE(offset_table_entry(directory, 3, 5, 3).has_value());
    // The directory claims four entries but holds three offsets.
    EXPECT_EQ(offset_table_entry(directory, 4, 5, 1), (ItemRange{1, 3}));
    // Entry 2 would need a fourth offset as its end, so it is missing. Entry 3 is missing as well,
    // since its own offset is missing.
    EXPECT_FALSE(offset_table_entry(directory, 4, 5, 2).has_value());
    EXPECT_FALSE(offset_table_entry(directory, 4, 5, 3).has_value());
    // A lone 40 starts a wider offset that is cut off, so even entry 0 is missing.
    EXPECT_FALSE(offset_table_entry(hex("40"), 1, 5, 0).has_value());
}

TEST(OffsetTable, CursorMatchesEntryByEntryOnAShortDirectory) {
    const auto directory = hex("00 01 03");
    const auto data = hex("41 42 43 44 45");
    // The cursor is given four items over three offsets. At each step its item must exist exactly
    // when offset_table_entry's range does, and must have the same length.
    OffsetDirectoryCursor cursor(directory, data, 4);
    for (std::uint64_t i = 0; i < 4; ++i) {
        const auto item = cursor.next();
        const auto range = offset_table_entry(directory, 4, data.size(), i);
        ASSERT_EQ(item.has_value(), range.has_value()) << i;
        if (item) {
            EXPECT_EQ(item->size(), range->end - range->start);
        }
    }
}

}  // namespace
}  // namespace qzfastobjects::typed
