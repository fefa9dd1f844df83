#pragma once
// This thread's reusable scratch object, for one use at a time: a steady stream of uses
// allocates nothing for it. A lease takes it empty and hands it back when the lease ends
// (error paths included) through `Reset`, which empties it and lets go of memory beyond
// what the thread should keep, so one huge use does not pin its size for the thread's life.
// A lease nested in another on the same thread (Python code run mid-encoding may encode
// again), or one made after the thread's storage was torn down, gets an object of its own.
// zstd contexts have a cell of their own (compress/thread_contexts.hpp says why).

#include <utility>

namespace qzfastobjects::common {

template <class T, void (*Reset)(T&)>
class ThreadLease {
public:
    ThreadLease() {
        if (leased_ || released_) return;
        leased_ = true;
        flag_ = &leased_;
        object_ = &cell_.object;
    }
    // Through the saved address: the thread's storage is looked up once per lease.
    ~ThreadLease() {
        if (!flag_) return;
        Reset(*object_);
        *flag_ = false;
    }
    ThreadLease(const ThreadLease&) = delete;
    ThreadLease& operator=(const ThreadLease&) = delete;

    T& object() { return *object_; }

    // What the thread keeps between leases; null once its storage is torn down.
    static const T* kept() { return released_ ? nullptr : &cell_.object; }

private:
    struct Cell {
        T object;
        ~Cell() { released_ = true; }
    };
    // Trivially destructible, so they can still be read while the thread's storage is torn
    // down, after the cell itself is gone.
    static inline thread_local bool released_ = false;
    static inline thread_local bool leased_ = false;
    static inline thread_local Cell cell_;

    T own_;
    T* object_ = &own_;
    bool* flag_ = nullptr;  // the thread's lease flag while its object is lent
};

}  // namespace qzfastobjects::common
