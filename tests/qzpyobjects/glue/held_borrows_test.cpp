// Bytes are copied out with the interpreter lock let go only while this thread holds no
// instance borrowed: another thread running meanwhile could reach the instance and meet a
// borrow error it never meets while the lock is held. The borrow guards count what this
// thread holds; whether a copy let the lock go is seen by a second thread waiting for it,
// which can take it only then.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <utility>
#include <vector>

#include "qzfastobjects/common/bytes.hpp"
#include "qzpyobjects/glue/class_glue.hpp"
#include "qzpyobjects/glue/entry.hpp"
#include "qzpyobjects/glue/planned_bytes.hpp"
#include "qzpyobjects/glue/ref.hpp"
#include "tests/qzpyobjects/glue/embedded_python.hpp"

namespace qzpyobjects::glue {
namespace {

struct Probe : NativeClass<Probe, int> {
    static const ClassDescription description;
    static void add_slots(std::vector<PyType_Slot>&) {}
};
const ClassDescription Probe::description{"Probe", "qzpy_glue_tests.Probe", "An instance to borrow."};

Ref new_probe() { return Ref::steal(Probe::emplace(7)); }

TEST(HeldBorrows, CountTheBorrowsThisThreadHolds) {
    EntryScope entry;
    Ref probe = new_probe();
    ASSERT_TRUE(probe);
    EXPECT_FALSE(HeldBorrows::any());
    {
        auto first = Probe::borrow_shared(probe.get());
        auto second = Probe::borrow_shared(probe.get());
        EXPECT_TRUE(HeldBorrows::any());
        EXPECT_FALSE(Probe::try_exclusive(probe.get())) << "refused: counts nothing";
        { auto moved = std::move(first); }
        EXPECT_TRUE(HeldBorrows::any()) << "the second is still held";
    }
    EXPECT_FALSE(HeldBorrows::any());
    {
        auto alone = Probe::borrow_exclusive(probe.get());
        EXPECT_TRUE(HeldBorrows::any());
    }
    EXPECT_FALSE(HeldBorrows::any());
}

TEST(HeldBorrows, AnotherThreadsBorrowIsNotThisThreads) {
    EntryScope entry;
    Ref probe = new_probe();
    ASSERT_TRUE(probe);
    std::atomic<int> step{0};
    std::thread other([&] {
        auto held = Probe::plain_shared(probe.get());  // touches only the instance's flag
        step = 1;
        while (step != 2) std::this_thread::yield();
    });
    while (step != 1) std::this_thread::yield();
    EXPECT_FALSE(HeldBorrows::any());
    step = 2;
    other.join();
}

// A thread waiting for the interpreter lock from the moment it is made; got() tells whether
// it has had it. The caller lets the lock go before the waiter ends.
class LockWaiter {
public:
    LockWaiter()
        : thread_([this] {
              waiting_ = true;
              PyGILState_STATE state = PyGILState_Ensure();
              got_ = true;
              PyGILState_Release(state);
          }) {
        while (!waiting_) std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));  // well into its wait
    }
    LockWaiter(const LockWaiter&) = delete;
    LockWaiter& operator=(const LockWaiter&) = delete;
    ~LockWaiter() {
        WithoutGil let_go;
        thread_.join();
    }
    bool got() const { return got_; }

private:
    std::atomic<bool> waiting_{false};
    std::atomic<bool> got_{false};
    std::thread thread_;
};

// Well above heavy_work's threshold: a copy that may let the lock go does.
const std::vector<std::uint8_t> kLarge(std::size_t{32} << 20, 0x5a);

// Whether a copy of kLarge let a waiting thread take the lock, in any of a few tries (a
// waiter slow to start waiting could miss one).
bool copy_lets_lock_go() {
    for (int attempt = 0; attempt < 5; ++attempt) {
        LockWaiter waiter;
        Ref copy = Ref::steal(copied_bytes(qzfastobjects::common::ByteSpan(kLarge)));
        EXPECT_TRUE(copy && PyBytes_Size(copy.get()) == static_cast<Py_ssize_t>(kLarge.size()));
        if (waiter.got()) return true;
    }
    return false;
}

TEST(HeldBorrows, ALargeCopyKeepsTheLockOnlyWhileABorrowIsHeld) {
    EntryScope entry;
    Ref probe = new_probe();
    ASSERT_TRUE(probe);
    EXPECT_TRUE(copy_lets_lock_go()) << "with nothing borrowed the copy lets the lock go";
    {
        auto held = Probe::borrow_shared(probe.get());
        LockWaiter waiter;
        Ref copy = Ref::steal(copied_bytes(qzfastobjects::common::ByteSpan(kLarge)));
        ASSERT_TRUE(copy);
        EXPECT_EQ(PyBytes_Size(copy.get()), static_cast<Py_ssize_t>(kLarge.size()));
        EXPECT_FALSE(waiter.got()) << "the lock was let go while an instance was borrowed";
    }
    EXPECT_TRUE(copy_lets_lock_go()) << "once the borrow ends the copy lets the lock go again";
}

}  // namespace
}  // namespace qzpyobjects::glue
