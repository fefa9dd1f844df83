// When native code lets a reference go, it may drop it only while its thread holds the
// interpreter lock; otherwise the reference waits in the queue for the next entry.

#include <thread>

#include "qzpyobjects/glue/entry.hpp"
#include "qzpyobjects/glue/ref.hpp"
#include "tests/qzpyobjects/glue/embedded_python.hpp"

namespace qzpyobjects::glue {
namespace {

// An object with one reference of the test's own, plus one handed to release_without_gil.
class Released : public ::testing::Test {
protected:
    void SetUp() override {
        object_ = Ref::steal(PyList_New(0));
        ASSERT_TRUE(object_);
        base_ = Py_REFCNT(object_.get());
        Py_INCREF(object_.get());
    }
    // True while the reference handed over is still counted.
    bool still_held() const { return Py_REFCNT(object_.get()) == base_ + 1; }
    static void next_entry() { EntryScope entry; }

    Ref object_;
    Py_ssize_t base_ = 0;
};

TEST_F(Released, InsideAnEntryHoldingTheLockIsDroppedAtOnce) {
    EntryScope entry;
    EXPECT_TRUE(holds_gil());
    release_without_gil(object_.get());
    EXPECT_FALSE(still_held());
}

TEST_F(Released, InsideAnEntryThatLetTheLockGoIsQueued) {
    {
        EntryScope entry;
        {
            WithoutGil unlocked;
            EXPECT_FALSE(holds_gil());
            release_without_gil(object_.get());
        }
        EXPECT_TRUE(holds_gil());
        EXPECT_TRUE(still_held());
    }
    next_entry();
    EXPECT_FALSE(still_held());
}

TEST_F(Released, OnAThreadThatNeverEnteredIsQueued) {
    std::thread([&] {
        EXPECT_FALSE(holds_gil());
        release_without_gil(object_.get());
    }).join();
    EXPECT_TRUE(still_held());
    next_entry();
    EXPECT_FALSE(still_held());
}

// A callback run from inside WithoutGil takes the lock back and enters the module; once it
// returns, the thread is without the lock again.
TEST_F(Released, AfterANestedEntryInsideWithoutGilIsQueuedAgain) {
    {
        EntryScope entry;
        WithoutGil unlocked;
        PyGILState_STATE state = PyGILState_Ensure();
        {
            EntryScope nested;
            EXPECT_TRUE(holds_gil());
        }
        PyGILState_Release(state);
        EXPECT_FALSE(holds_gil());
        release_without_gil(object_.get());
    }
    EXPECT_TRUE(still_held());
    next_entry();
    EXPECT_FALSE(still_held());
}

}  // namespace
}  // namespace qzpyobjects::glue
