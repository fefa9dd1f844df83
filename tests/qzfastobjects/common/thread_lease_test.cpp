#include "qzfastobjects/common/thread_lease.hpp"

#include <gtest/gtest.h>

#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "tests/qzfastobjects/support/thread_exit.hpp"

namespace qzfastobjects::common {
namespace {

using testing::ExitUse;
using testing::used_at_thread_exit;

// Every object alive right now, so a lease handing out a destroyed one is seen without a
// sanitizer, and one never destroyed is seen as a leak.
std::mutex live_mutex;
std::set<const void*> live;

struct Tracked {
    Tracked() {
        std::lock_guard lock(live_mutex);
        live.insert(this);
    }
    ~Tracked() {
        std::lock_guard lock(live_mutex);
        live.erase(this);
    }
    Tracked(const Tracked&) = delete;
    Tracked& operator=(const Tracked&) = delete;
    bool spoiled = false;
    int uses = 0;
};

bool is_live(const Tracked& object) {
    std::lock_guard lock(live_mutex);
    return live.count(&object) == 1;
}

std::size_t live_count() {
    std::lock_guard lock(live_mutex);
    return live.size();
}

struct TrackedPolicy {
    using Object = Tracked;
    static constexpr std::size_t kSlots = 2;
    static Tracked make() { return Tracked(); }
    static bool settle(Tracked& object) { return !object.spoiled; }
};

using Lease = ThreadLease<TrackedPolicy>;

// Runs `body` on a thread of its own, whose cell starts empty; every object is gone after.
template <class F>
void on_fresh_thread(F body) {
    std::thread(body).join();
    EXPECT_EQ(live_count(), 0u);
}

TEST(ThreadLease, KeepsOneObjectPerSlotForTheThreadsLife) {
    on_fresh_thread([] {
        const Tracked* first = nullptr;
        {
            Lease a(0), b(1);
            first = &a.object();
            EXPECT_NE(&b.object(), first) << "each slot has its own";
        }
        for (int i = 0; i < 3; ++i) {
            Lease again(0);
            EXPECT_EQ(&again.object(), first);
        }
        EXPECT_EQ(Lease::kept(0), first);
        EXPECT_EQ(Lease::made(0), 1u);
        EXPECT_EQ(Lease::made(1), 1u);
    });
}

TEST(ThreadLease, ANestedLeaseHasAnObjectOfItsOwnForItsLength) {
    on_fresh_thread([] {
        Lease outer;
        {
            Lease inner;
            EXPECT_NE(&inner.object(), &outer.object());
            EXPECT_EQ(live_count(), 2u);
        }
        EXPECT_EQ(live_count(), 1u);
        EXPECT_TRUE(is_live(outer.object()));
        EXPECT_EQ(Lease::made(), 1u);
    });
}

TEST(ThreadLease, AnObjectNotWorthKeepingIsDestroyedAndMadeAgain) {
    on_fresh_thread([] {
        {
            Lease lease;
            lease.object().spoiled = true;
        }
        EXPECT_EQ(Lease::kept(), nullptr);
        EXPECT_EQ(live_count(), 0u);
        Lease again;
        EXPECT_FALSE(again.object().spoiled);
        EXPECT_EQ(Lease::made(), 2u);
    });
}

TEST(ThreadLease, AMovedLeaseGivesTheObjectBackOnce) {
    on_fresh_thread([] {
        const Tracked* kept = nullptr;
        {
            Lease first;
            kept = &first.object();
            Lease moved(std::move(first));
            EXPECT_EQ(&moved.object(), kept);
        }
        Lease again;
        EXPECT_EQ(&again.object(), kept);
        Lease nested;
        Lease moved_own(std::move(nested));
        EXPECT_NE(&moved_own.object(), kept);
    });
}

// A use from a thread_local's destructor always meets a live object, the thread's own when
// the thread_local was made after the thread's first use (it is destroyed first), else one
// of its own; the thread leaves nothing behind.
TEST(ThreadLease, UsesAtThreadExitMeetLiveObjectsAndLeaveNone) {
    const struct {
        ExitUse when;
        std::vector<int> uses_seen;  // of the object leased, by each use
    } cases[] = {
        {ExitUse::MadeBeforeFirstUse, {1, 1}},
        {ExitUse::MadeAfterFirstUse, {1, 2}},
        {ExitUse::OnlyUse, {1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.when);
        std::vector<int> uses_seen;
        EXPECT_TRUE(used_at_thread_exit(c.when, [&] {
            Lease a(0), b(1), nested(0);
            uses_seen.push_back(++a.object().uses);
            return is_live(a.object()) && is_live(b.object()) && is_live(nested.object());
        }));
        EXPECT_EQ(uses_seen, c.uses_seen);
        EXPECT_EQ(live_count(), 0u);
    }
}

}  // namespace
}  // namespace qzfastobjects::common
