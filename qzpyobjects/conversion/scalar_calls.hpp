#pragma once
// The Python objects that the datetime and big-integer conversions call: the datetime class,
// timezone.utc, int.from_bytes and the names and argument objects of the method calls. They
// are looked up once and kept with the interpreter's other caches (interpreter_caches.hpp);
// an interpreter that does not own those looks them up for each conversion instead.

#include <array>

#include "qzpyobjects/glue/python.hpp"

namespace qzpyobjects::conversion {

class ScalarCalls {
public:
    ScalarCalls() = default;
    ScalarCalls(const ScalarCalls&) = delete;
    ScalarCalls& operator=(const ScalarCalls&) = delete;

    // Each is false with a Python error set when a lookup failed (then tried again next time).
    bool load_datetime() { return datetime_type_ || look_up_datetime(); }
    bool load_ints() { return from_bytes_ || look_up_ints(); }

    // After load_datetime():
    PyObject* datetime_type() const { return datetime_type_; }
    PyObject* utc() const { return utc_; }
    PyObject* fromtimestamp() const { return fromtimestamp_; }  // datetime.fromtimestamp
    PyObject* reduce_name() const { return reduce_name_; }      // "__reduce__"
    // After load_ints():
    PyObject* from_bytes() const { return from_bytes_; }        // int.from_bytes
    PyObject* to_bytes_name() const { return to_bytes_name_; }  // "to_bytes"
    PyObject* big() const { return big_; }                      // "big"
    PyObject* signed_name() const { return signed_name_; }      // ("signed",), keyword names

    // Drops every object (the interpreter is still alive).
    void clear();
    // Forgets every object without touching it (its interpreter is gone).
    void forget();

private:
    std::array<PyObject**, 8> all() {
        return {&datetime_type_, &utc_, &fromtimestamp_, &reduce_name_, &from_bytes_, &to_bytes_name_, &big_,
                &signed_name_};
    }
    bool look_up_datetime();
    bool look_up_ints();

    PyObject* datetime_type_ = nullptr;
    PyObject* utc_ = nullptr;
    PyObject* fromtimestamp_ = nullptr;
    PyObject* reduce_name_ = nullptr;
    PyObject* from_bytes_ = nullptr;
    PyObject* to_bytes_name_ = nullptr;
    PyObject* big_ = nullptr;
    PyObject* signed_name_ = nullptr;
};

// The interpreter's ScalarCalls for one conversion: `known` when the caller has them at
// hand, else the caches' own, or a set of its own (dropped at the end) when this
// interpreter does not own the caches.
class ScalarCallsLease {
public:
    explicit ScalarCallsLease(ScalarCalls* known = nullptr);
    ~ScalarCallsLease() {
        if (calls_ == &own_) own_.clear();
    }
    ScalarCallsLease(const ScalarCallsLease&) = delete;
    ScalarCallsLease& operator=(const ScalarCallsLease&) = delete;

    ScalarCalls* operator->() const { return calls_; }
    ScalarCalls& operator*() const { return *calls_; }

private:
    ScalarCalls own_;
    ScalarCalls* calls_;
};

}  // namespace qzpyobjects::conversion
