// Heavy work, and the bytes copied out through it, let the interpreter lock go only while
// this thread holds no instance borrowed that another thread may reach: that thread, running
// meanwhile, could meet a borrow error it never meets while the lock is held. A thread-bound
// instance does not count: no other thread can use it without a fault, borrowed or not. The
// borrow guards count what this thread holds; whether work let the lock go is seen by a
// second thread waiting for it, which can take it only then.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <utility>
#include <vector>

#include "qzfastobjects/common/bytes.hpp"
#include "qzpyobjects/glue/class_glue.hpp"
#include "qzpyobjects/glue/entry.hpp"
#include "qzpyobjects/glue/heavy_work.hpp"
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

// Bound to the thread that made it, as the chunk streams are.
struct BoundProbe : NativeClass<BoundProbe, int> {
    static const ClassDescription description;
    static void add_slots(std::vector<PyType_Slot>&) {}
};
const ClassDescription BoundProbe::description{"BoundProbe", "qzpy_glue_tests.BoundProbe",
                                               "A thread-bound instance to borrow.", false,
                                               "qzpy_glue_tests::BoundProbe"};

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

TEST(HeldBorrows, AThreadBoundInstanceIsNotCounted) {
    EntryScope entry;
    Ref bound = Ref::steal(BoundProbe::emplace(1));
    Ref probe = new_probe();
    ASSERT_TRUE(bound && probe);
    {
        auto held = BoundProbe::borrow_exclusive(bound.get());
        ASSERT_TRUE(held);
        EXPECT_FALSE(HeldBorrows::any());
        EXPECT_FALSE(BoundProbe::try_exclusive(bound.get())) << "still a borrow: a second is refused";
        {
            auto shared = Probe::borrow_shared(probe.get());
            EXPECT_TRUE(HeldBorrows::any());
            auto moved = std::move(held);
            EXPECT_TRUE(HeldBorrows::any()) << "moving the bound borrow counts nothing";
        }
        EXPECT_FALSE(HeldBorrows::any());
    }
    EXPECT_TRUE(BoundProbe::try_exclusive(bound.get())) << "released on leaving its scope";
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

// Heavy work that waits, up to a bound, for the waiter to take the lock: it can only if
// heavy_work let the lock go.
bool heavy_work_lets_lock_go() {
    LockWaiter waiter;
    heavy_work(kHeavyWorkBytes, [&] {
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
        while (!waiter.got() && std::chrono::steady_clock::now() < give_up) std::this_thread::yield();
    });
    return waiter.got();
}

TEST(HeldBorrows, HeavyWorkLetsTheLockGoUnlessACountedBorrowIsHeld) {
    EntryScope entry;
    Ref probe = new_probe();
    Ref other = new_probe();
    Ref bound = Ref::steal(BoundProbe::emplace(1));
    ASSERT_TRUE(probe && other && bound);
    struct Case {
        const char* name;
        bool shared, exclusive, thread_bound;
        bool lets_go;
    };
    const Case cases[] = {
        {"nothing borrowed", false, false, false, true},
        {"an instance borrowed shared", true, false, false, false},
        {"an instance borrowed alone", false, true, false, false},
        {"a thread-bound instance borrowed alone", false, false, true, true},
        {"a thread-bound instance and another", true, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto shared = c.shared ? Probe::borrow_shared(probe.get()) : Borrow<int>();
        auto exclusive = c.exclusive ? Probe::borrow_exclusive(other.get()) : Borrow<int>();
        auto held = c.thread_bound ? BoundProbe::borrow_exclusive(bound.get()) : Borrow<int>();
        EXPECT_EQ(heavy_work_lets_lock_go(), c.lets_go);
    }
    LockWaiter waiter;
    heavy_work(kHeavyWorkBytes - 1, [] { std::this_thread::sleep_for(std::chrono::milliseconds(50)); });
    EXPECT_FALSE(waiter.got()) << "work below the threshold keeps the lock";
}

}  // namespace
}  // namespace qzpyobjects::glue
