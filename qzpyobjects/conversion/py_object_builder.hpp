#pragma once
// The decode loop's builder for Python objects: MessagePack read straight into lists, dicts
// and scalars, without an intermediate Value. The core's loop decides the grammar, the limits
// and every MessagePack error; this builder only makes objects, in document order, so the
// Python errors it meets are the ones value_to_py would meet first.
//
// Every item is completed in one place (`current_`) and handed at once to its container,
// so the slots never move with the loop's frames.

#include <cstddef>
#include <cstdint>

#include "qzfastobjects/serialization/decode_loop.hpp"
#include "qzpyobjects/conversion/text_cache.hpp"
#include "qzpyobjects/conversion/value_to_py.hpp"
#include "qzpyobjects/glue/ref.hpp"

namespace qzpyobjects::conversion {

class PyObjectBuilder {
public:
    using Item = glue::Ref;
    using SlotRole = qzfastobjects::serialization::SlotRole;
    struct Open {
        glue::Ref container;  // the list or dict being filled; none for a boxed value
        glue::Ref key;        // a map's key waiting for its value
        Item* out = nullptr;  // where the container is complete
        Py_ssize_t next = 0;  // a presized list's next index
        bool presized = false;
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
        return put(out, timestamp_to_py(stamp));
    }
    // Python's strict UTF-8 decoder checks what the loop would: a text is checked once.
    // A cached text matched bytes that were checked when they were first decoded.
    static constexpr bool kChecksUtf8 = true;
    qzfastobjects::serialization::TextBuilt checked_str(Item& out, const std::uint8_t* p, std::size_t n) {
        using qzfastobjects::serialization::TextBuilt;
        if (put(out, texts_.get(reinterpret_cast<const char*>(p), n, reading_key_))) return TextBuilt::Made;
        if (!PyErr_ExceptionMatches(PyExc_UnicodeDecodeError)) return TextBuilt::Failed;
        PyErr_Clear();
        return TextBuilt::NotUtf8;
    }
    bool bin(Item& out, const std::uint8_t* p, std::size_t n) {
        return put(out, PyBytes_FromStringAndSize(reinterpret_cast<const char*>(p), static_cast<Py_ssize_t>(n)));
    }
    bool u256(Item& out, const std::uint8_t* p) { return bin(out, p, 32); }
    bool big_int(Item& out, const std::uint8_t* p, std::size_t n) { return put(out, big_int_to_py({p, n})); }
    bool ext(Item& out, std::uint8_t code, const std::uint8_t* p, std::size_t n) {
        return put(out, ext_to_py_within(code, {p, n}, open_));
    }
    bool empty_array(Item& out) { return put(out, PyList_New(0)); }
    bool empty_map(Item& out) { return put(out, PyDict_New()); }

    // A list the input can fill is made at its full size and filled by index; a count the
    // input cannot hold (the document will turn out truncated) grows item by item instead.
    bool open_array(Item& out, std::size_t count, std::size_t room, Open& open) {
        open.presized = count <= room;
        open.container = glue::Ref::steal(PyList_New(open.presized ? static_cast<Py_ssize_t>(count) : 0));
        return opened(out, open);
    }
    bool open_map(Item& out, std::size_t, std::size_t, Open& open) {
        open.container = glue::Ref::steal(PyDict_New());
        return opened(out, open);
    }
    // A boxed value is the value inside: it completes in the box's own slot.
    bool open_box(Item& out, Open& open) {
        open.out = &out;
        ++open_;
        return true;
    }

    Item* slot(Open& open, SlotRole role) {
        if (role == SlotRole::Inner) return open.out;
        reading_key_ = role == SlotRole::Key;
        return &current_;
    }

    bool filled(Open& open, SlotRole role) {
        switch (role) {
            case SlotRole::Element:
                if (open.presized) {
                    PyList_SetItem(open.container.get(), open.next++, current_.release());  // steals it
                    return true;
                }
                return PyList_Append(open.container.get(), glue::Ref(std::move(current_)).get()) == 0;
            case SlotRole::Key: open.key = std::move(current_); return true;
            case SlotRole::Value: {
                const glue::Ref key(std::move(open.key)), value(std::move(current_));
                return PyDict_SetItem(open.container.get(), key.get(), value.get()) == 0;
            }
            default: return true;
        }
    }

    void close(Open& open) {
        if (open.container) *open.out = std::move(open.container);
        --open_;
    }

private:
    static bool put(Item& out, PyObject* object) {
        out = glue::Ref::steal(object);
        return object != nullptr;
    }
    bool opened(Item& out, Open& open) {
        if (!open.container) return false;
        open.out = &out;
        ++open_;
        return true;
    }

    glue::Ref current_;
    bool reading_key_ = false;
    std::size_t open_ = 0;  // containers open around the item being read, boxes included
    TextCache texts_;
};

}  // namespace qzpyobjects::conversion
