#pragma once
// The decode loop's builder for Python objects: MessagePack read straight into lists, dicts
// and scalars, without an intermediate Value. The core's loop decides the grammar, the limits
// and every MessagePack error; this builder only makes objects, in document order, so the
// Python errors it meets are the ones value_to_py would meet first.
//
// Every item is completed in one place (`current_`, or `key_` for a map's key) and handed
// at once to its container, so the slots never move with the loop's frames.

#include <cstddef>
#include <cstdint>
#include <utility>

#include "qzfastobjects/serialization/decode_loop.hpp"
#include "qzpyobjects/conversion/interpreter_caches.hpp"
#include "qzpyobjects/conversion/value_to_py.hpp"
#include "qzpyobjects/glue/ref.hpp"

namespace qzpyobjects::conversion {

// A slot's strong reference. A slot is always empty when an item is written into it (the
// item before was handed on), so a write releases nothing.
class OwnedSlot {
public:
    OwnedSlot() = default;
    OwnedSlot(OwnedSlot&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    OwnedSlot& operator=(OwnedSlot&& other) noexcept {
        std::swap(object_, other.object_);
        return *this;
    }
    ~OwnedSlot() { glue::xdecref(object_); }

    // False when `object` is nullptr (a Python error is set).
    bool set(PyObject* object) {
        object_ = object;
        return object != nullptr;
    }
    PyObject* get() const { return object_; }
    PyObject* release() { return std::exchange(object_, nullptr); }
    explicit operator bool() const { return object_ != nullptr; }

private:
    PyObject* object_ = nullptr;
};

class PyObjectBuilder {
public:
    using Item = OwnedSlot;
    using SlotRole = qzfastobjects::serialization::SlotRole;
    struct Open {
        OwnedSlot container;  // the list or dict being filled; none for a boxed value
        OwnedSlot key;        // a map's key waiting for its value
        Item* out = nullptr;  // where the container is complete
        // The enclosing array's fill state, set aside while this container is innermost.
        PyObject* outer_list = nullptr;
        Py_ssize_t outer_next = 0;
        bool array = false;
    };

    PyObjectBuilder() = default;
    PyObjectBuilder(const PyObjectBuilder&) = delete;
    PyObjectBuilder& operator=(const PyObjectBuilder&) = delete;

    bool ext_as_bin() const { return true; }

    // None, True and False are immortal from 3.12 on: like Py_RETURN_NONE, take no reference.
    bool nil(Item& out) { return put(out, Py_None); }
    bool boolean(Item& out, bool value) { return put(out, value ? Py_True : Py_False); }
    bool int64(Item& out, std::int64_t value) { return put(out, PyLong_FromLongLong(value)); }
    bool uint64(Item& out, std::uint64_t value) { return put(out, PyLong_FromUnsignedLongLong(value)); }
    bool real(Item& out, double value) { return put(out, PyFloat_FromDouble(value)); }
    bool timestamp(Item& out, const qzfastobjects::serialization::Timestamp& stamp) {
        return put(out, timestamp_to_py(stamp, scalars_));
    }
    // Python's strict UTF-8 decoder checks what the loop would: a text is checked once.
    // A cached text matched bytes that were checked when they were first decoded.
    static constexpr bool kChecksUtf8 = true;
    qzfastobjects::serialization::TextBuilt checked_str(Item& out, const std::uint8_t* p, std::size_t n) {
        using qzfastobjects::serialization::TextBuilt;
        const char* text = reinterpret_cast<const char*>(p);
        PyObject* made = texts_ ? texts_->get(text, n, &out == &key_)
                                : PyUnicode_DecodeUTF8(text, static_cast<Py_ssize_t>(n), "strict");
        if (put(out, made)) return TextBuilt::Made;
        if (!PyErr_ExceptionMatches(PyExc_UnicodeDecodeError)) return TextBuilt::Failed;
        PyErr_Clear();
        return TextBuilt::NotUtf8;
    }
    bool bin(Item& out, const std::uint8_t* p, std::size_t n) {
        return put(out, PyBytes_FromStringAndSize(reinterpret_cast<const char*>(p), static_cast<Py_ssize_t>(n)));
    }
    bool u256(Item& out, const std::uint8_t* p) { return bin(out, p, 32); }
    bool big_int(Item& out, const std::uint8_t* p, std::size_t n) {
        return put(out, big_int_to_py({p, n}, scalars_));
    }
    bool ext(Item& out, std::uint8_t code, const std::uint8_t* p, std::size_t n) {
        return put(out, ext_to_py_within(code, {p, n}, open_));
    }
    bool empty_array(Item& out) { return put(out, PyList_New(0)); }
    bool empty_map(Item& out) { return put(out, PyDict_New()); }

    // A list the input can fill is made at its full size and filled by index; a count the
    // input cannot hold (the document will turn out truncated) grows item by item instead.
    // The innermost list's fill state lives in the builder, one load away from each item.
    bool open_array(Item& out, std::size_t count, std::size_t room, Open& open) {
        const bool presized = count <= room;
        if (!open.container.set(PyList_New(presized ? static_cast<Py_ssize_t>(count) : 0))) return false;
        open.array = true;
        open.outer_list = list_;
        open.outer_next = next_;
        list_ = open.container.get();
        next_ = presized ? 0 : -1;
        return opened(out, open);
    }
    // A map is filled pair by pair, so its key errors (unhashable keys) come in document
    // order, as value_to_py meets them.
    bool open_map(Item& out, std::size_t, std::size_t, Open& open) {
        if (!open.container.set(PyDict_New())) return false;
        return opened(out, open);
    }
    // A boxed value is the value inside: it completes in the box's own slot.
    bool open_box(Item& out, Open& open) { return opened(out, open); }

    Item* slot(Open& open, SlotRole role) {
        if (role == SlotRole::Inner) return open.out;
        return role == SlotRole::Key ? &key_ : &current_;
    }

    bool filled(Open& open, SlotRole role) {
        if (role == SlotRole::Element) {
            if (next_ >= 0) {
                PyList_SetItem(list_, next_++, current_.release());  // steals it
                return true;
            }
            const glue::Ref item = glue::Ref::steal(current_.release());
            return PyList_Append(list_, item.get()) == 0;
        }
        if (role == SlotRole::Value) {
            const glue::Ref key = glue::Ref::steal(open.key.release());
            const glue::Ref value = glue::Ref::steal(current_.release());
            return PyDict_SetItem(open.container.get(), key.get(), value.get()) == 0;
        }
        if (role == SlotRole::Key) open.key.set(key_.release());
        return true;
    }

    bool close(Open& open) {
        --open_;
        if (open.array) {
            list_ = open.outer_list;
            next_ = open.outer_next;
        }
        if (open.container) *open.out = std::move(open.container);
        return true;
    }

private:
    static bool put(Item& out, PyObject* object) { return out.set(object); }
    bool opened(Item& out, Open& open) {
        open.out = &out;
        ++open_;
        return true;
    }

    OwnedSlot current_;  // the item just completed
    OwnedSlot key_;      // the map key just completed (texts read into it take the key cache slots)
    PyObject* list_ = nullptr;  // the innermost open array's list, borrowed from its frame
    Py_ssize_t next_ = 0;       // its next index, or -1 when it grows by appending
    std::size_t open_ = 0;  // containers open around the item being read, boxes included
    InterpreterCaches* caches_ = interpreter_caches();  // none in an interpreter that does not own them
    TextCache* texts_ = caches_ ? &caches_->texts : nullptr;
    ScalarCalls* scalars_ = caches_ ? &caches_->scalars : nullptr;
};

}  // namespace qzpyobjects::conversion
