// The import-time check on the embedded interpreter, one of the known versions: every read
// passes, each then answers as the API does, and a layout forged wrong turns its read off
// without the check reading outside the objects it made. The in-place reference counts
// agree with sys.getrefcount and keep off the high half of the count's word.

#include "qzpyobjects/glue/object_layout.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "qzpyobjects/glue/ref.hpp"
#include "tests/qzpyobjects/glue/embedded_python.hpp"

namespace qzpyobjects::glue {
namespace {

TEST(ObjectLayout, EveryReadPassesOnAKnownInterpreter) {
    ASSERT_TRUE(known_layout(Py_Version).has_value()) << "the embedded interpreter is one the build knows";
    ASSERT_TRUE(enable_direct_reads());
    EXPECT_TRUE(direct_reads.ints);
    EXPECT_TRUE(direct_reads.floats);
    EXPECT_TRUE(direct_reads.strs);
    EXPECT_TRUE(direct_reads.ascii_strs);
    EXPECT_TRUE(direct_reads.lists);
    EXPECT_TRUE(direct_reads.tuples);
}

struct IntCase {
    const char* text;
    IntRead kind;
    std::uint64_t bits;
};

const IntCase kInts[] = {
    {"0", IntRead::Signed, 0},
    {"-5", IntRead::Signed, static_cast<std::uint64_t>(-5)},
    {"1073741824", IntRead::Signed, 1u << 30},  // the first int of two digits
    {"-1152921504606846976", IntRead::Signed, static_cast<std::uint64_t>(-(std::int64_t{1} << 60))},  // three
    {"-9223372036854775808", IntRead::Signed, std::uint64_t{1} << 63},
    {"9223372036854775808", IntRead::Unsigned, std::uint64_t{1} << 63},
    {"18446744073709551615", IntRead::Unsigned, ~std::uint64_t{0}},
    {"18446744073709551616", IntRead::NotRead, 0},   // three digits, 65 bits
    {"-9223372036854775809", IntRead::NotRead, 0},
    {"1237940039285380274899124224", IntRead::NotRead, 0},  // 2^90: four digits
};

TEST(ObjectLayout, IntsOfEveryWidth) {
    ASSERT_TRUE(enable_direct_reads());
    for (const IntCase& c : kInts) {
        SCOPED_TRACE(c.text);
        Ref number = Ref::steal(PyLong_FromString(c.text, nullptr, 10));
        ASSERT_TRUE(number);
        std::uint64_t bits = 0;
        ASSERT_EQ(int_value(number.get(), bits), c.kind);
        if (c.kind != IntRead::NotRead) {
            EXPECT_EQ(bits, c.bits);
        }
    }
}

// A zero's digit is undefined (longintrepr.h): the sign's factor alone makes its value. A
// fresh int's tag, forged to zero's, must read 0 though its digit still holds 1001.
TEST(ObjectLayout, ZeroReadsBySignNotDigit) {
    ASSERT_TRUE(enable_direct_reads());
    Ref number = Ref::steal(PyLong_FromLong(1001));
    ASSERT_FALSE(is_immortal(number.get()));
    auto* tag = reinterpret_cast<std::uintptr_t*>(reinterpret_cast<char*>(number.get()) +
                                                  offsetof(layout::Long, lv_tag));
    const std::uintptr_t kept = *tag;
    *tag = 1;  // no digits, the sign of zero
    std::uint64_t bits = 7;
    EXPECT_EQ(int_value(number.get(), bits), IntRead::Signed);
    EXPECT_EQ(bits, 0u);
    *tag = kept;
    EXPECT_EQ(int_value(number.get(), bits), IntRead::Signed);
    EXPECT_EQ(bits, 1001u);
}

TEST(ObjectLayout, OffAnswersThroughTheApi) {
    ASSERT_TRUE(enable_direct_reads());
    const DirectReads on = direct_reads;
    direct_reads = DirectReads{};
    Ref list = Ref::steal(Py_BuildValue("[i]", 1));
    Ref number = Ref::steal(PyFloat_FromDouble(2.5));
    Ref text = Ref::steal(PyUnicode_FromString("\xc3\xa9t\xc3\xa9"));
    std::uint64_t bits = 0;
    EXPECT_EQ(list_items(list.get()), nullptr);
    EXPECT_EQ(int_value(PyList_GetItem(list.get(), 0), bits), IntRead::NotRead);
    EXPECT_EQ(float_value(number.get()), 2.5);
    EXPECT_EQ(str_length(text.get()), 3);
    direct_reads = on;
}

// Offsets forged around the right ones: the other fields of the object (reference count,
// type, size, allocated, the tuple's items one slot off), past its end, and unaligned.
TEST(ObjectLayout, ForgedOffsetsTurnTheirReadOff) {
    const std::optional<KnownLayout> right = known_layout(Py_Version);
    ASSERT_TRUE(right.has_value());
    for (std::size_t forged : {0, 8, 16, 20, 32, 40, 48, 4096}) {
        if (forged == right->list_items) continue;
        SCOPED_TRACE(::testing::Message() << "list items at " << forged);
        ASSERT_TRUE(check_direct_reads(KnownLayout{forged, right->tuple_items}));
        EXPECT_FALSE(direct_reads.lists);
        EXPECT_EQ(list_items(Ref::steal(Py_BuildValue("[i]", 1)).get()), nullptr);
        EXPECT_TRUE(direct_reads.tuples && direct_reads.ints);
    }
    for (std::size_t forged : {std::size_t{0}, std::size_t{8}, std::size_t{16}, right->tuple_items - 8,
                               right->tuple_items + 8, right->tuple_items + 4, std::size_t{48}, std::size_t{4096}}) {
        if (forged == right->tuple_items) continue;
        SCOPED_TRACE(::testing::Message() << "tuple items at " << forged);
        ASSERT_TRUE(check_direct_reads(KnownLayout{right->list_items, forged}));
        EXPECT_FALSE(direct_reads.tuples);
        EXPECT_TRUE(direct_reads.lists && direct_reads.ints);
    }
    ASSERT_TRUE(check_direct_reads(right));
    EXPECT_TRUE(direct_reads.lists && direct_reads.tuples);
    ASSERT_TRUE(check_direct_reads(std::nullopt));
    EXPECT_FALSE(direct_reads.lists || direct_reads.tuples || direct_reads.ints || direct_reads.floats ||
                 direct_reads.strs || direct_reads.ascii_strs);
    ASSERT_TRUE(check_direct_reads(right));
}

// What sys.getrefcount reports for an object, less its own argument's reference.
Py_ssize_t counted(PyObject* object) {
    Ref sys = Ref::steal(PyImport_ImportModule("sys"));
    Ref count = Ref::steal(PyObject_CallMethod(sys.get(), "getrefcount", "O", object));
    return count ? PyLong_AsSsize_t(count.get()) - 1 : -1;
}

TEST(ObjectLayout, InPlaceCountsAgreeWithTheInterpreter) {
    Ref list = Ref::steal(PyList_New(0));
    const Py_ssize_t before = counted(list.get());
    ASSERT_GE(before, 1);
    incref(list.get());
    incref(list.get());
    EXPECT_EQ(counted(list.get()), before + 2);
    decref(list.get());
    decref(list.get());
    EXPECT_EQ(counted(list.get()), before);
    EXPECT_FALSE(is_immortal(list.get()));

    const Py_ssize_t none_word = Py_None->ob_refcnt;
    EXPECT_TRUE(is_immortal(Py_None));
    incref(Py_None);
    decref(Py_None);
    EXPECT_EQ(Py_None->ob_refcnt, none_word);
}

// 3.14 keeps flags in the high half of the count's word: whatever it holds, only the low half
// counts.
TEST(ObjectLayout, InPlaceCountsKeepOffTheHighHalf) {
    Ref list = Ref::steal(PyList_New(0));
    for (std::uint32_t high : {0x1u, 0x4u << 16, 0x80000000u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(::testing::Message() << std::hex << high);
        const std::uint32_t low = list.get()->ob_refcnt_split[0];
        list.get()->ob_refcnt_split[1] = high;
        EXPECT_FALSE(is_immortal(list.get()));
        incref(list.get());
        EXPECT_EQ(list.get()->ob_refcnt_split[0], low + 1);
        decref(list.get());
        EXPECT_EQ(list.get()->ob_refcnt_split[0], low);
        EXPECT_EQ(list.get()->ob_refcnt_split[1], high);
        list.get()->ob_refcnt_split[1] = 0;
    }
}

// A compact ASCII str is read where PyUnicode_AsUTF8AndSize finds it; a str of any other
// kind, or an ASCII one that is not compact (a str subclass's instance keeps its characters
// apart), is not read; with the reads off, none is.
TEST(ObjectLayout, AsciiTextInPlace) {
    ASSERT_TRUE(enable_direct_reads());
    ASSERT_TRUE(direct_reads.ascii_strs);
    Ref text_class = Ref::steal(PyObject_CallFunction(reinterpret_cast<PyObject*>(&PyType_Type), "s(O){}", "Text",
                                                      reinterpret_cast<PyObject*>(&PyUnicode_Type)));
    ASSERT_TRUE(text_class);
    Ref subclass = Ref::steal(PyObject_CallFunction(text_class.get(), "s", "abc"));
    ASSERT_TRUE(subclass);
    Py_ssize_t size = -1;
    EXPECT_EQ(ascii_in_place(subclass.get(), size), nullptr);
    for (const char* text : {"", "z", "item-123456", "\xc3\xa9t\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x98\x80"}) {
        SCOPED_TRACE(text);
        Ref str = Ref::steal(PyUnicode_FromString(text));
        ASSERT_TRUE(str);
        const bool ascii = PyUnicode_GetLength(str.get()) == static_cast<Py_ssize_t>(std::strlen(text));
        Py_ssize_t expected_size = -1;
        const char* expected = PyUnicode_AsUTF8AndSize(str.get(), &expected_size);
        const char* in_place = ascii_in_place(str.get(), size);
        if (!ascii) {
            EXPECT_EQ(in_place, nullptr);
            continue;
        }
        EXPECT_EQ(in_place, expected);
        EXPECT_EQ(size, expected_size);
        const DirectReads on = direct_reads;
        direct_reads = DirectReads{};
        EXPECT_EQ(ascii_in_place(str.get(), size), nullptr);
        direct_reads = on;
    }
}

}  // namespace
}  // namespace qzpyobjects::glue
