#pragma once
// Uses of a per-thread resource from the destructor of a thread_local, on a thread of its
// own: thread-locals are destroyed in the reverse order of their construction, so where the
// thread_local is made against the thread's first use of the resource decides whether its
// destructor runs before or after the thread's own objects are destroyed.

#include <functional>
#include <ostream>
#include <thread>

namespace qzfastobjects::testing {

enum class ExitUse {
    MadeBeforeFirstUse,  // destroyed after the thread's objects
    MadeAfterFirstUse,   // destroyed before them
    OnlyUse,             // the thread's first use is the one in the destructor
};

inline constexpr ExitUse kExitUses[] = {ExitUse::MadeBeforeFirstUse, ExitUse::MadeAfterFirstUse, ExitUse::OnlyUse};

inline std::ostream& operator<<(std::ostream& out, ExitUse when) {
    switch (when) {
        case ExitUse::MadeBeforeFirstUse: return out << "made before the first use";
        case ExitUse::MadeAfterFirstUse: return out << "made after the first use";
        case ExitUse::OnlyUse: return out << "the only use";
    }
    return out;
}

struct UseAtExit {
    const std::function<bool()>* use = nullptr;
    bool* result = nullptr;
    ~UseAtExit() {
        if (use != nullptr) *result = (*use)();
    }
};

// Made when control first passes here, not along with other thread-locals of the
// translation unit; called by name, since a lambda's use of a function's own thread_local
// may skip making it.
inline UseAtExit& use_at_exit() {
    thread_local UseAtExit at_exit;
    return at_exit;
}

// Whether `use` (true when its result is right) succeeded both in the thread's body (but for
// OnlyUse) and in the destructor of a thread_local made `when`.
inline bool used_at_thread_exit(ExitUse when, const std::function<bool()>& use) {
    bool before = true, at_destruction = false;
    std::thread([&] {
        if (when != ExitUse::MadeAfterFirstUse) use_at_exit();
        if (when != ExitUse::OnlyUse) before = use();
        use_at_exit().use = &use;
        use_at_exit().result = &at_destruction;
    }).join();
    return before && at_destruction;
}

}  // namespace qzfastobjects::testing
