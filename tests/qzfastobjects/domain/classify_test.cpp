/*
 * Checks is_sys_domain and is_core_domain against one table of names. The cases show both tests
 * are case-sensitive, need a whole final label with a dot before it for the sys suffixes but not
 * for core names, and never hold together for any row: "qz" alone is not sys, "core" alone is
 * core, and "core.qz" counts as sys only.
 */
#include "qzfastobjects/domain/classify.hpp"

#include <gtest/gtest.h>

#include <string_view>

namespace {

using namespace qzfastobjects::domain;

TEST(DomainClassification, SysAndCore) {
    struct Case {
        std::string_view domain;
        bool sys;
        bool core;
    };
    const Case cases[] = {
        {"x.qz", true, false},
        {".qz", true, false},
        {"a.sys", true, false},
        {"a.b.sys", true, false},
        {"qz", false, false},
        {"sys", false, false},
        {"x.QZ", false, false},
        {"xqz", false, false},
        {"a.sys.", false, false},
        {"", false, false},
        {"core", false, true},
        {"zv", false, true},
        {"zvis", false, true},
        {"abs", false, true},
        {"a.zvis", false, true},
        {"b.abs", false, true},
        {".core", false, true},
        {"x.y.zv", false, true},
        {"score", false, false},
        {"xcore", false, false},
        {"xabs", false, false},
        {"zvis.x", false, false},
        {"Core", false, false},
        {"a.CORE", false, false},
        {"core.qz", true, false},
    };
    // The domain goes into each failure message so a failing row names its input.
    for (const Case& c : cases) {
        EXPECT_EQ(is_sys_domain(c.domain), c.sys) << c.domain;
        EXPECT_EQ(is_core_domain(c.domain), c.core) << c.domain;
    }
}

}  // namespace
