// The import-time check on the embedded interpreter, one of the known versions: every read
// passes, and each then answers as the API does.

#include "qzpyobjects/glue/object_layout.hpp"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace qzpyobjects::glue
