#pragma once
// This thread's reusable objects (scratch buffers, library contexts), one design for every
// kind: a steady stream of uses makes no object, a lease takes the thread's object for one
// use and gives it back when it ends (error paths included), and thread exit never hands
// out a destroyed one. A kind is described by its policy:
//
//     struct Policy {
//         using Object = ...;                   // what the thread keeps between uses
//         static constexpr std::size_t kSlots;  // optional: that many objects, leased by index
//         static Object make();                 // a null handle when the library cannot make one
//         static bool settle(Object&);          // readies it for the next use; false: not worth
//     };                                        // keeping, so it is destroyed instead
//
// A lease that finds the thread's object lent already (Python code run mid-encoding may
// encode again) gets an object of its own, made for it and destroyed when it ends. So does
// every use after the thread has closed its cell: a thread_local made before the thread's
// first use is destroyed after the cell's objects, and its destructor may still encode or
// compress.
//
// Thread exit: the cell is plain data, constant-initialised and without a destructor, so it
// can be read at any point of the thread's teardown; the kept objects are destroyed by a
// closer registered when the thread makes its first one. Thread-locals are destroyed in the
// reverse order of their construction, so one made after that first use still finds the
// cell whole, and one made before finds it closed. A first use during teardown registers the
// closer then, which runs after the destructor that made it.

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

namespace qzfastobjects::common {

namespace thread_lease_detail {

template <class Policy>
constexpr std::size_t slots() {
    if constexpr (requires { Policy::kSlots; })
        return Policy::kSlots;
    else
        return 1;
}

}  // namespace thread_lease_detail

template <class Policy>
class ThreadLease {
public:
    using Object = typename Policy::Object;
    static constexpr std::size_t kSlots = thread_lease_detail::slots<Policy>();

    // The hot path is one thread-local access and one compare.
    explicit ThreadLease(std::size_t slot = 0) {
        Slot& kept = cell_.slots[slot];
        if (kept.state == State::Kept) [[likely]] {
            kept.state = State::Lent;
            slot_ = &kept;
            object_ = kept.object();
        } else {
            take_otherwise(kept);
        }
    }
    ThreadLease(ThreadLease&& other) noexcept
        : slot_(std::exchange(other.slot_, nullptr)), object_(std::exchange(other.object_, nullptr)) {}
    ThreadLease(const ThreadLease&) = delete;
    ThreadLease& operator=(const ThreadLease&) = delete;
    ThreadLease& operator=(ThreadLease&&) = delete;
    // Through the saved slot: the thread's storage is looked up once per lease.
    ~ThreadLease() {
        if (slot_ != nullptr)
            give_back();
        else
            delete object_;
    }

    Object& object() const { return *object_; }

    // What the thread keeps between leases in `slot`; null before its first use and once
    // the thread's cell is closed.
    static const Object* kept(std::size_t slot = 0) {
        Slot& kept = cell_.slots[slot];
        return kept.state == State::Kept ? kept.object() : nullptr;
    }

    // How many objects the thread has made for `slot` so far (more than one: not kept).
    static std::size_t made(std::size_t slot = 0) { return cell_.slots[slot].made; }

private:
    enum class State : std::uint8_t { Empty, Kept, Lent, Closed };

    struct Slot {
        alignas(Object) unsigned char storage[sizeof(Object)];
        State state;
        std::size_t made;
        Object* object() { return std::launder(reinterpret_cast<Object*>(storage)); }
    };
    struct Cell {
        Slot slots[kSlots];
    };
    struct Closer {
        // A lent object is destroyed by its lease, which finds the slot closed.
        ~Closer() {
            for (Slot& slot : cell_.slots) {
                if (slot.state == State::Kept) slot.object()->~Object();
                slot.state = State::Closed;
            }
        }
    };

    void take_otherwise(Slot& slot) {
        if (slot.state != State::Empty) {  // lent already, or the thread's cell is closed
            object_ = new Object(Policy::make());
            return;
        }
        register_closer();  // with the thread's first object
        object_ = ::new (slot.storage) Object(Policy::make());
        ++slot.made;
        slot.state = State::Lent;
        slot_ = &slot;
    }

    void give_back() {
        if (slot_->state == State::Lent && Policy::settle(*object_)) {
            slot_->state = State::Kept;
            return;
        }
        object_->~Object();
        if (slot_->state == State::Lent) slot_->state = State::Empty;
    }

    // Made, and its destructor registered for the thread's exit, when control first passes
    // here: a thread_local at class or namespace scope may be made along with any other of
    // the translation unit that is touched first.
    static void register_closer() { [[maybe_unused]] thread_local Closer closer; }

    static inline constinit thread_local Cell cell_{};

    Slot* slot_ = nullptr;  // the thread's slot while its object is lent, else null
    Object* object_ = nullptr;
};

}  // namespace qzfastobjects::common
