#pragma once
// What every native class shares: its heap type, built once per process from a static
// description; instances that own one native value; borrow flags; thread binding.
//
// A class is `struct FooClass : NativeClass<FooClass, Native>` with
//   static const ClassDescription description;   // a constructible class takes its doc from
//                                                // its constructor's declaration
//   static void add_slots(std::vector<PyType_Slot>& slots);   // glue::slot::... (members.hpp)

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "qzpyobjects/glue/entry.hpp"
#include "qzpyobjects/glue/members.hpp"
#include "qzpyobjects/glue/module_add.hpp"
#include "qzpyobjects/glue/panic.hpp"
#include "qzpyobjects/glue/python.hpp"

namespace qzpyobjects::glue {

struct ClassDescription {
    const char* name;         // Python name, "CommandObject"
    const char* dotted_name;  // "qzpyobjects.net.objects.CommandObject": __module__ comes from it
    const char* doc;
    bool subclassable = false;
    const char* unsendable_path = nullptr;  // set for thread-bound classes
};

template <class Native>
struct Instance {
    PyObject_HEAD
    Native value;
    std::atomic<std::intptr_t> borrow;  // 0 free, n > 0 shared, -1 exclusive
    std::uint64_t owner_thread;
};

std::uint64_t current_thread_id();

// Builds the heap type; `slots` holds the class's own slots (no terminator needed). A class
// with a mapping item slot also gets the sequence item slot that calls it with an int key.
PyObject* create_type_object(const ClassDescription& description, std::vector<PyType_Slot> slots, int basicsize,
                             destructor dealloc);
// RuntimeError "An error occurred while initializing class X" caused by the current error.
void raise_class_init_error(const char* name);
// For code that cannot return errors: reports the build failure and faults.
[[noreturn]] void type_object_fault(const char* name);
// object.__new__(type): a zeroed instance of `type`.
PyObject* native_base_new(PyTypeObject* type);
void tp_dealloc_free(PyObject* self);
[[noreturn]] void unsendable_fault(const char* path, std::uint64_t owner);
void report_unsendable_drop(const char* path);

// Quiet: a refusal sets no error, for callers that may simply do without the instance.
enum class BorrowFailure { RuntimeError, Panic, Quiet };

template <class Native>
class Borrow;

// How many instances this thread holds borrowed right now that another thread may reach,
// kept by the borrow guards. heavy_work (heavy_work.hpp) keeps the interpreter lock while any
// is held: another thread running meanwhile could reach such an instance and meet a borrow
// error it never meets while the lock is held. An instance of a thread-bound class
// (ClassDescription::unsendable_path) is not counted: every member of its class checks the
// thread first, so another thread meets a fault there whether the instance is borrowed or
// not, and work on it may let the lock go while it stays borrowed (a chunk stream's decoded
// poll).
class HeldBorrows {
public:
    static bool any() { return count_ != 0; }

private:
    template <class Native>
    friend class Borrow;
    static inline constinit thread_local std::size_t count_ = 0;
};

// A borrow of one instance, released when it goes out of scope. `counted`: whether
// HeldBorrows counts it, false for an instance of a thread-bound class.
template <class Native>
class Borrow {
public:
    Borrow() = default;
    Borrow(Instance<Native>* instance, bool exclusive, bool counted)
        : instance_(instance), exclusive_(exclusive), counted_(instance != nullptr && counted) {
        if (counted_) ++HeldBorrows::count_;
    }
    Borrow(Borrow&& other) noexcept
        : instance_(std::exchange(other.instance_, nullptr)),
          exclusive_(other.exclusive_),
          counted_(std::exchange(other.counted_, false)) {}
    Borrow& operator=(Borrow&&) = delete;
    ~Borrow() {
        if (!instance_) return;
        if (counted_) --HeldBorrows::count_;
        if (exclusive_)
            instance_->borrow.store(0, std::memory_order_release);
        else
            instance_->borrow.fetch_sub(1, std::memory_order_release);
    }
    explicit operator bool() const { return instance_ != nullptr; }
    Native& operator*() const { return instance_->value; }
    Native* operator->() const { return &instance_->value; }

private:
    Instance<Native>* instance_ = nullptr;
    bool exclusive_ = false;
    bool counted_ = false;
};

template <class Derived, class Native>
class NativeClass {
public:
    using Object = Instance<Native>;

    // The type object, built on first request (normally while the module initialises).
    static PyTypeObject* type_or_null() {
        if (!type_) {
            std::vector<PyType_Slot> slots;
            Derived::add_slots(slots);
            PyObject* made = create_type_object(Derived::description, std::move(slots), sizeof(Object), &dealloc);
            if (!made) {
                raise_class_init_error(Derived::description.name);
                return nullptr;
            }
            if (!type_) type_ = reinterpret_cast<PyTypeObject*>(made);
            else Py_DECREF(made);  // someone stored one first; keep theirs
        }
        return type_;
    }
    static PyTypeObject* type() {
        PyTypeObject* t = type_or_null();
        if (!t) type_object_fault(Derived::description.name);
        return t;
    }

    static bool check(PyObject* object) { return PyObject_TypeCheck(object, type()); }

    // A new instance of `type` whose value is built in place from `parts` (a value's
    // members in order, or a whole value), so a large value is not moved twice.
    template <class... Parts>
    static PyObject* emplace_of_type(PyTypeObject* type, Parts&&... parts) {
        PyObject* self = native_base_new(type);
        if (!self) return nullptr;
        auto* object = reinterpret_cast<Object*>(self);
        if constexpr (std::is_constructible_v<Native, Parts&&...>)
            new (&object->value) Native(std::forward<Parts>(parts)...);
        else
            new (&object->value) Native{std::forward<Parts>(parts)...};
        new (&object->borrow) std::atomic<std::intptr_t>(0);
        object->owner_thread = current_thread_id();
        return self;
    }
    template <class... Parts>
    static PyObject* emplace(Parts&&... parts) { return emplace_of_type(type(), std::forward<Parts>(parts)...); }
    // Wraps a native value into a new instance of `type`, or of the class itself.
    static PyObject* wrap_of_type(PyTypeObject* type, Native&& value) { return emplace_of_type(type, std::move(value)); }
    static PyObject* wrap_of_type(PyTypeObject* type, const Native& value) { return emplace_of_type(type, value); }
    static PyObject* wrap(Native&& value) { return emplace_of_type(type(), std::move(value)); }
    static PyObject* wrap(const Native& value) { return emplace_of_type(type(), value); }

    // Read access to an immutable class's value: no flag involved.
    static const Native& value(PyObject* self) { return reinterpret_cast<Object*>(self)->value; }

    // Borrowing the receiver: refusals raise RuntimeError.
    static Borrow<Native> borrow_shared(PyObject* self) { return take(self, false, BorrowFailure::RuntimeError); }
    static Borrow<Native> borrow_exclusive(PyObject* self) { return take(self, true, BorrowFailure::RuntimeError); }
    // Borrowing another object (an argument, the request behind a view): refusals are faults.
    static Borrow<Native> plain_shared(PyObject* other) { return take(other, false, BorrowFailure::Panic); }
    static Borrow<Native> plain_exclusive(PyObject* other) { return take(other, true, BorrowFailure::Panic); }
    // The receiver held alone if no one holds it now; else nothing, and no error.
    static Borrow<Native> try_exclusive(PyObject* self) { return take(self, true, BorrowFailure::Quiet); }

    // The receiver, taken only once `convert()` has turned the member's arguments into
    // native values. A conversion may run the caller's Python code (a __str__, a tzinfo,
    // __index__), which lets other threads in: a changing member's borrow would fail their
    // reads meanwhile, a reading member's their edits; and that code may read this very
    // object. The borrow then covers only the native work, which runs no Python code. A
    // member entered while the receiver is held against it (a re-entry) is still refused
    // before anything is converted, as if it had been taken first.
    template <class Convert>
    static Borrow<Native> borrow_exclusive_after(PyObject* self, Convert&& convert) {
        return take_after(self, true, convert);
    }
    template <class Convert>
    static Borrow<Native> borrow_shared_after(PyObject* self, Convert&& convert) {
        return take_after(self, false, convert);
    }

    // Thread-bound classes call this first in every member.
    static void check_thread(PyObject* self) {
        auto* object = reinterpret_cast<Object*>(self);
        if (Derived::description.unsendable_path && object->owner_thread != current_thread_id())
            unsendable_fault(Derived::description.unsendable_path, object->owner_thread);
    }

private:
    template <class Convert>
    static Borrow<Native> take_after(PyObject* self, bool exclusive, Convert& convert) {
        const std::intptr_t now = reinterpret_cast<Object*>(self)->borrow.load(std::memory_order_acquire);
        if (exclusive ? now != 0 : now < 0) {
            refuse(BorrowFailure::RuntimeError, exclusive ? "Already borrowed" : "Already mutably borrowed", "");
            return {};
        }
        if (!convert()) return {};
        return take(self, exclusive, BorrowFailure::RuntimeError);
    }
    static Borrow<Native> take(PyObject* self, bool exclusive, BorrowFailure failure) {
        auto* object = reinterpret_cast<Object*>(self);
        const bool counted = Derived::description.unsendable_path == nullptr;
        if (exclusive) {
            std::intptr_t expected = 0;
            if (object->borrow.compare_exchange_strong(expected, -1, std::memory_order_acquire))
                return Borrow<Native>(object, true, counted);
            refuse(failure, "Already borrowed", "PyBorrowMutError");
            return {};
        }
        std::intptr_t current = object->borrow.load(std::memory_order_relaxed);
        while (current >= 0)
            if (object->borrow.compare_exchange_weak(current, current + 1, std::memory_order_acquire))
                return Borrow<Native>(object, false, counted);
        refuse(failure, "Already mutably borrowed", "PyBorrowError");
        return {};
    }
    static void refuse(BorrowFailure failure, const char* message, const char* kind) {
        if (failure == BorrowFailure::Quiet) return;
        if (failure == BorrowFailure::Panic) panic(std::string(message) + ": " + kind);
        PyErr_SetString(PyExc_RuntimeError, message);
    }

    static void dealloc(PyObject* self) {
        guarded_dealloc([&] {
            auto* object = reinterpret_cast<Object*>(self);
            bool same_thread = !Derived::description.unsendable_path || object->owner_thread == current_thread_id();
            if (same_thread)
                object->value.~Native();
            else
                report_unsendable_drop(Derived::description.unsendable_path);  // its value is leaked, never freed elsewhere
        });
        tp_dealloc_free(self);
    }

    static inline PyTypeObject* type_ = nullptr;
};

}  // namespace qzpyobjects::glue

// Adds a class to the module under its Python name.
template <class Class>
bool qzpyobjects::glue::add_class(PyObject* module) {
    PyTypeObject* type = Class::type_or_null();
    return type && module_add(module, Class::description.name, reinterpret_cast<PyObject*>(type));
}
