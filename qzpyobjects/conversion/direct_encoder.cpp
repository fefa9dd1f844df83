#include "qzpyobjects/conversion/direct_encoder.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "qzfastobjects/serialization/big_endian.hpp"
#include "qzfastobjects/serialization/encoder.hpp"
#include "qzfastobjects/serialization/wire_forms.hpp"
#include "qzpyobjects/conversion/py_to_value.hpp"
#include "qzpyobjects/glue/inert.hpp"
#include "qzpyobjects/glue/panic.hpp"
#include "qzpyobjects/glue/ref.hpp"

namespace qzpyobjects::conversion {
namespace {

namespace ser = qzfastobjects::serialization;
namespace wire = ser::wire;
using glue::Ref;
using Outcome = DirectOutcome;

// Raw growable memory: unlike a vector it is never zero-filled ahead of the writes.
class RawBuffer {
public:
    RawBuffer() = default;
    RawBuffer(const RawBuffer&) = delete;
    RawBuffer& operator=(const RawBuffer&) = delete;
    ~RawBuffer() { std::free(data_); }

    std::uint8_t* data() const { return data_; }
    void reserve(std::size_t n) {
        if (n <= capacity_) return;
        std::size_t grown = std::max({n, capacity_ * 2, std::size_t{4096}});
        auto* moved = static_cast<std::uint8_t*>(std::realloc(data_, grown));
        if (!moved) throw std::bad_alloc();
        data_ = moved;
        capacity_ = grown;
    }

private:
    std::uint8_t* data_ = nullptr;
    std::size_t capacity_ = 0;
};

class DirectEncoder {
public:
    explicit DirectEncoder(RawBuffer& buffer) : buffer_(buffer) {}
    qzfastobjects::common::ByteSpan bytes() const { return {buffer_.data(), used_}; }

    Outcome value(PyObject* object, std::size_t depth) {
        if (depth > kMaxConvertDepth) {
            PyErr_SetString(PyExc_ValueError, "recursion limit exceeded");
            return Outcome::Failed;
        }
        PyTypeObject* type = Py_TYPE(object);
        if (type == &PyUnicode_Type) return str(object, depth);
        if (type == &PyLong_Type) return integer(object, depth);
        if (object == Py_None) return byte(wire::marker::kNil);
        if (type == &PyBool_Type) return byte(object == Py_True ? wire::marker::kTrue : wire::marker::kFalse);
        if (type == &PyFloat_Type) return real(PyFloat_AsDouble(object));
        if (type == &PyDict_Type) return dict(object, depth);
        if (type == &PyList_Type) return sequence(object, depth, PyList_Size, PyList_GetItem);
        if (type == &PyTuple_Type) return sequence(object, depth, PyTuple_Size, PyTuple_GetItem);
        if (type == &PyBytes_Type) return bin(PyBytes_AsString(object), PyBytes_Size(object));
        return generic(object, depth);
    }

private:
    std::uint8_t* claim(std::size_t n) {
        buffer_.reserve(used_ + n);
        return buffer_.data() + used_;
    }
    void commit(const std::uint8_t* end) { used_ = static_cast<std::size_t>(end - buffer_.data()); }

    // Python code run while a list was converted may shrink it: the items it still had are
    // all there is, so the header is rewritten for that count.
    void shrink_header(std::size_t at, std::uint32_t old_count, std::uint32_t new_count) {
        std::size_t old_size = wire::length_size(wire::kArrayForms, old_count);
        std::size_t new_size = wire::length_size(wire::kArrayForms, new_count);
        std::uint8_t* base = buffer_.data() + at;
        std::memmove(base + new_size, base + old_size, used_ - at - old_size);
        wire::put_length(base, wire::kArrayForms, new_count);
        used_ -= old_size - new_size;
    }

    Outcome byte(std::uint8_t marker) {
        commit(wire::put_byte(claim(1), marker));
        return Outcome::Done;
    }

    Outcome real(double number) {
        std::uint64_t bits;
        std::memcpy(&bits, &number, sizeof bits);
        commit(ser::be::store<std::uint64_t>(wire::put_byte(claim(9), wire::marker::kFloat64), bits));
        return Outcome::Done;
    }

    Outcome integer(PyObject* number, std::size_t depth) {
        int overflow = 0;
        long long small = PyLong_AsLongLongAndOverflow(number, &overflow);
        if (overflow) return generic(number, depth);  // UInt and BigInt forms
        commit(wire::put_int(claim(wire::kMaxHeader), small));
        return Outcome::Done;
    }

    Outcome str(PyObject* text, std::size_t depth) {
        Py_ssize_t size = 0;
        const char* utf8 = PyUnicode_AsUTF8AndSize(text, &size);
        if (!utf8) {
            PyErr_Clear();  // lone surrogates: the general road knows their repair
            return generic(text, depth);
        }
        return bytes_with_header(wire::kStrForms, utf8, size);
    }

    Outcome bin(const char* data, Py_ssize_t size) { return bytes_with_header(wire::kBinForms, data, size); }

    Outcome bytes_with_header(const wire::LengthForms& forms, const char* data, Py_ssize_t size) {
        auto n = static_cast<std::size_t>(size);
        if (n > wire::kMaxWireLength) return Outcome::StepAside;
        std::uint8_t* p = wire::put_length(claim(wire::kMaxHeader + n), forms, static_cast<std::uint32_t>(n));
        std::memcpy(p, data, n);
        commit(p + n);
        return Outcome::Done;
    }

    // A container's items are encoded one level down; the encoder refuses a container at
    // depth 512, but the converter refuses its first item first, so only an empty one there
    // is the encoder's to refuse.
    Outcome open(const wire::LengthForms& forms, Py_ssize_t count, std::size_t depth) {
        if (depth >= ser::kMaxEncodeDepth && count == 0) return Outcome::StepAside;
        if (static_cast<std::size_t>(count) > wire::kMaxWireLength) return Outcome::StepAside;
        commit(wire::put_length(claim(wire::kMaxHeader), forms, static_cast<std::uint32_t>(count)));
        return Outcome::Done;
    }

    Outcome item(PyObject* object, std::size_t depth) {
        if (glue::is_inert(object)) return value(object, depth);
        Ref hold = Ref::borrow(object);
        return value(object, depth);
    }

    template <class SizeFn, class ItemFn>
    Outcome sequence(PyObject* seq, std::size_t depth, SizeFn size_of, ItemFn item_at) {
        Py_ssize_t count = size_of(seq);
        std::size_t header_at = used_;
        if (Outcome header = open(wire::kArrayForms, count, depth); header != Outcome::Done) return header;
        bool python_ran = false;  // only Python code can shrink the list under us
        for (Py_ssize_t i = 0; i < count; ++i) {
            if (python_ran && i >= size_of(seq)) {
                if (i == 0 && depth >= ser::kMaxEncodeDepth) return Outcome::StepAside;
                shrink_header(header_at, static_cast<std::uint32_t>(count), static_cast<std::uint32_t>(i));
                break;
            }
            PyObject* element = item_at(seq, i);
            python_ran = !glue::is_inert(element);
            if (Outcome r = item(element, depth + 1); r != Outcome::Done) return r;
        }
        return Outcome::Done;
    }

    Outcome dict(PyObject* dict, std::size_t depth) {
        Py_ssize_t count = PyDict_Size(dict);
        if (Outcome header = open(wire::kMapForms, count, depth); header != Outcome::Done) return header;
        Py_ssize_t pos = 0, fetched = 0;
        PyObject *key, *val;
        bool python_ran = false;  // only Python code can change the dict under us
        for (;;) {
            if (python_ran && PyDict_Size(dict) != count) glue::panic("dictionary changed size during iteration");
            if (!PyDict_Next(dict, &pos, &key, &val)) break;
            if (++fetched > count) glue::panic("dictionary keys changed during iteration");
            python_ran = !glue::is_inert(key) || !glue::is_inert(val);
            if (Outcome r = python_ran ? held_pair(key, val, depth + 1) : pair(key, val, depth + 1); r != Outcome::Done)
                return r;
        }
        return Outcome::Done;
    }

    Outcome pair(PyObject* key, PyObject* val, std::size_t depth) {
        Outcome r = value(key, depth);
        return r == Outcome::Done ? value(val, depth) : r;
    }

    Outcome held_pair(PyObject* key, PyObject* val, std::size_t depth) {
        Ref hold_key = Ref::borrow(key), hold_value = Ref::borrow(val);
        return pair(key, val, depth);
    }

    // Everything without a fast form: the general conversion, then the Value encoder.
    Outcome generic(PyObject* object, std::size_t depth) {
        ser::Value converted;
        if (!py_to_value(object, depth, converted)) return Outcome::Failed;
        ser::Bytes encoded;
        if (!ser::encode_value(converted, encoded, depth)) return Outcome::StepAside;
        std::memcpy(claim(encoded.size()), encoded.data(), encoded.size());
        used_ += encoded.size();
        return Outcome::Done;
    }

    RawBuffer& buffer_;
    std::size_t used_ = 0;
};

// The thread's buffer, grown to the largest document it encoded. Python code run by a
// conversion may encode again on this thread: such a nested call gets a buffer of its own.
class ScratchLease {
public:
    ScratchLease() : taken_(!busy_) { busy_ = true; }
    ~ScratchLease() {
        if (taken_) busy_ = false;
    }
    ScratchLease(const ScratchLease&) = delete;
    ScratchLease& operator=(const ScratchLease&) = delete;
    RawBuffer& buffer() { return taken_ ? scratch_ : own_; }

private:
    static thread_local inline RawBuffer scratch_;
    static thread_local inline bool busy_ = false;
    bool taken_;
    RawBuffer own_;
};

}  // namespace

PyObject* encode_direct(PyObject* object, DirectOutcome& outcome) {
    ScratchLease lease;
    DirectEncoder encoder(lease.buffer());
    outcome = encoder.value(object, 0);
    if (outcome != Outcome::Done) return nullptr;
    auto bytes = encoder.bytes();
    return PyBytes_FromStringAndSize(reinterpret_cast<const char*>(bytes.data()), static_cast<Py_ssize_t>(bytes.size()));
}

}  // namespace qzpyobjects::conversion
