// Which interpreter versions get the direct object reads: only those whose layouts the build
// mirrors, whatever their micro version or release level.

#include "qzpyobjects/glue/layout_versions.hpp"

#include <gtest/gtest.h>

namespace qzpyobjects::glue {
namespace {

struct VersionCase {
    unsigned long version;  // as Py_Version gives it
    std::size_t tuple_items;  // 0: not known
};

constexpr VersionCase kCases[] = {
    {0x030C01F0, 24},  // 3.12.1
    {0x030C00A1, 24},  // 3.12.0a1: a pre-release is known by its minor version
    {0x030D00F0, 24},  // 3.13.0
    {0x030D0AF0, 24},  // 3.13.10
    {0x030E00F0, 32},  // 3.14.0: the tuple keeps its hash before its items
    {0x030B07F0, 0},   // 3.11.7: its ints are laid out otherwise
    {0x030F00A1, 0},   // 3.15.0a1: not known yet
    {0x031000F0, 0},   // 3.16.0
    {0x040C00F0, 0},   // 4.12: another major version
    {0x020712F0, 0},   // 2.7.18
    {0, 0},
};

TEST(LayoutVersions, KnownOnlyWhereTheLayoutsAreMirrored) {
    for (const VersionCase& c : kCases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.version);
        const auto known = known_layout(c.version);
        EXPECT_EQ(known.has_value(), c.tuple_items != 0);
        if (known) {
            EXPECT_EQ(known->list_items, 24u);
            EXPECT_EQ(known->tuple_items, c.tuple_items);
        }
    }
}

}  // namespace
}  // namespace qzpyobjects::glue
