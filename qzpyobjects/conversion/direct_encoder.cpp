#include "qzpyobjects/conversion/direct_encoder.hpp"

#include <cstring>

#include "qzfastobjects/serialization/encoder.hpp"
#include "qzfastobjects/serialization/scratch_buffer.hpp"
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

class DirectEncoder {
public:
    explicit DirectEncoder(ser::ScratchBuffer& buffer) : buffer_(buffer) {}

    Outcome value(PyObject* object, std::size_t depth) {
        if (depth > kMaxConvertDepth) {
            PyErr_SetString(PyExc_ValueError, "recursion limit exceeded");
            return Outcome::Failed;
        }
        PyTypeObject* type = Py_TYPE(object);
        if (type == &PyUnicode_Type) return str(object, depth);
        if (type == &PyLong_Type) return integer(object, depth);
        if (object == Py_None) return put(wire::put_nil(buffer_.claim(1)));
        if (type == &PyBool_Type) return put(wire::put_bool(buffer_.claim(1), object == Py_True));
        if (type == &PyFloat_Type) return real(PyFloat_AsDouble(object));
        if (type == &PyDict_Type) return dict(object, depth);
        if (type == &PyList_Type) return sequence(object, depth, PyList_Size, PyList_GetItem);
        if (type == &PyTuple_Type) return sequence(object, depth, PyTuple_Size, PyTuple_GetItem);
        if (type == &PyBytes_Type) return bin(PyBytes_AsString(object), PyBytes_Size(object));
        return generic(object, depth);
    }

private:
    Outcome put(const std::uint8_t* end) {
        buffer_.commit(end);
        return Outcome::Done;
    }

    // Python code run while a list was converted may shrink it: the items it still had are
    // all there is, so the header is rewritten for that count.
    void shrink_header(std::size_t at, std::uint32_t old_count, std::uint32_t new_count) {
        std::size_t old_size = wire::length_size(wire::kArrayForms, old_count);
        std::size_t new_size = wire::length_size(wire::kArrayForms, new_count);
        std::uint8_t* base = buffer_.data() + at;
        std::memmove(base + new_size, base + old_size, buffer_.size() - at - old_size);
        wire::put_length(base, wire::kArrayForms, new_count);
        buffer_.truncate(buffer_.size() - (old_size - new_size));
    }

    Outcome real(double number) { return put(wire::put_float(buffer_.claim(wire::kFloatSize), number)); }

    Outcome integer(PyObject* number, std::size_t depth) {
        int overflow = 0;
        long long small = PyLong_AsLongLongAndOverflow(number, &overflow);
        if (overflow) return generic(number, depth);  // UInt and BigInt forms
        return put(wire::put_int(buffer_.claim(wire::kMaxHeader), small));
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
        std::uint8_t* p = wire::put_length(buffer_.claim(wire::kMaxHeader + n), forms, static_cast<std::uint32_t>(n));
        std::memcpy(p, data, n);
        return put(p + n);
    }

    // A container's items are encoded one level down; the encoder refuses a container at
    // depth 512, but the converter refuses its first item first, so only an empty one there
    // is the encoder's to refuse.
    Outcome open(const wire::LengthForms& forms, Py_ssize_t count, std::size_t depth) {
        if (depth >= ser::kMaxEncodeDepth && count == 0) return Outcome::StepAside;
        if (static_cast<std::size_t>(count) > wire::kMaxWireLength) return Outcome::StepAside;
        return put(wire::put_length(buffer_.claim(wire::kMaxHeader), forms, static_cast<std::uint32_t>(count)));
    }

    Outcome item(PyObject* object, std::size_t depth) {
        if (glue::is_inert(object)) return value(object, depth);
        Ref hold = Ref::borrow(object);
        return value(object, depth);
    }

    template <class SizeFn, class ItemFn>
    Outcome sequence(PyObject* seq, std::size_t depth, SizeFn size_of, ItemFn item_at) {
        Py_ssize_t count = size_of(seq);
        std::size_t header_at = buffer_.size();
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

    // Everything without a fast form: the general conversion, then the Value encoder, in
    // place at the end of the buffer.
    Outcome generic(PyObject* object, std::size_t depth) {
        ser::Value converted;
        if (!py_to_value(object, depth, converted)) return Outcome::Failed;
        if (!ser::encode_value(converted, buffer_, depth)) return Outcome::StepAside;
        return Outcome::Done;
    }

    ser::ScratchBuffer& buffer_;
};

}  // namespace

PyObject* encode_direct(PyObject* object, DirectOutcome& outcome) {
    ser::ScratchLease lease;
    DirectEncoder encoder(lease.buffer());
    outcome = encoder.value(object, 0);
    if (outcome != Outcome::Done) return nullptr;
    const ser::ScratchBuffer& bytes = lease.buffer();
    return PyBytes_FromStringAndSize(reinterpret_cast<const char*>(bytes.data()), static_cast<Py_ssize_t>(bytes.size()));
}

}  // namespace qzpyobjects::conversion
