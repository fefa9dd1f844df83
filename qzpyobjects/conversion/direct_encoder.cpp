#include "qzpyobjects/conversion/direct_encoder.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "qzfastobjects/common/short_copy.hpp"
#include "qzfastobjects/serialization/encoder.hpp"
#include "qzfastobjects/serialization/ext_code.hpp"
#include "qzfastobjects/serialization/scratch_buffer.hpp"
#include "qzfastobjects/serialization/wire_forms.hpp"
#include "qzpyobjects/conversion/flat_int_forms.hpp"
#include "qzpyobjects/conversion/interpreter_caches.hpp"
#include "qzpyobjects/conversion/py_scalars.hpp"
#include "qzpyobjects/conversion/py_to_value.hpp"
#include "qzpyobjects/conversion/str_utf8.hpp"
#include "qzpyobjects/glue/dict_walk.hpp"
#include "qzpyobjects/glue/inert.hpp"
#include "qzpyobjects/glue/object_layout.hpp"
#include "qzpyobjects/glue/panic.hpp"
#include "qzpyobjects/glue/ref.hpp"

namespace qzpyobjects::conversion {
namespace {

namespace ser = qzfastobjects::serialization;
namespace wire = ser::wire;
using glue::Ref;
using Outcome = DirectOutcome;

using qzfastobjects::common::copy_bytes;

// Containers are walked through borrowed references: nothing can drop them while no Python
// code runs, and only generic() runs any. So the containers being walked are kept on a path
// and referenced only when generic() is about to run code; each walk notices from a counter
// that code ran, and checks its container again as the converter does.
class DirectEncoder {
public:
    // The buffer is borrowed for the walk and held as a member, one indirection closer.
    explicit DirectEncoder(ser::ScratchBuffer& lent) : lent_(lent) { out_.swap(lent_); }
    ~DirectEncoder() {
        out_.swap(lent_);
        while (held_ != 0) Py_DecRef(path_[--held_]);  // only a fault thrown through the walk
    }
    DirectEncoder(const DirectEncoder&) = delete;
    DirectEncoder& operator=(const DirectEncoder&) = delete;

    ser::ScratchBuffer& buffer() { return out_; }

    // Exact types in the order they occur most; the depth is checked where a container
    // opens, since only containers add depth. Scalars are written in line at each call site;
    // containers and the general road are calls of their own, so the scalar paths stay
    // light on registers.
    [[gnu::always_inline]] Outcome value(PyObject* object, std::size_t depth) {
        PyTypeObject* type = Py_TYPE(object);
        if (type == &PyUnicode_Type) return str(object, depth);
        if (type == &PyLong_Type) return integer(object, depth);
        if (type == &PyFloat_Type) return real(glue::float_value(object));
        if (type == &PyDict_Type) return dict(object, depth);
        if (type == &PyList_Type) return list(object, depth);
        if (object == Py_None) return put(wire::put_nil(out_.claim(1)));
        if (type == &PyBool_Type) return put(wire::put_bool(out_.claim(1), object == Py_True));
        if (type == &PyTuple_Type) return tuple(object, depth);
        if (type == &PyBytes_Type) return bin(PyBytes_AsString(object), PyBytes_Size(object));
        return generic(object, depth);
    }

private:
    Outcome put(std::uint8_t* end) {
        out_.commit(end);
        return Outcome::Done;
    }

    Outcome real(double number) { return put(wire::put_float(out_.claim(wire::kFloatSize), number)); }

    [[gnu::always_inline]] Outcome integer(PyObject* number, std::size_t depth) {
        std::uint64_t bits = 0;
        switch (glue::int_value(number, bits)) {
            case glue::IntRead::Signed:
                return put(put_int_flat(out_.claim(wire::kMaxHeader), static_cast<std::int64_t>(bits)));
            case glue::IntRead::Unsigned: return put(put_uint_flat(out_.claim(wire::kMaxHeader), bits));
            case glue::IntRead::NotRead: break;
        }
        return integer_by_calls(number, depth);
    }

    // Numbers of one kind come together: after two unsigned ones beyond the signed range in
    // a row, the unsigned conversion is tried first, one call each, until one fails (a
    // negative pays that failure once). Mixed signs keep to the signed conversion first, so
    // they never pay for an error.
    [[gnu::noinline]] Outcome integer_by_calls(PyObject* number, std::size_t depth) {
        std::uint64_t large = 0;
        if (unsigned_run_ >= kUnsignedRun && unsigned_64(number, large))
            return put(put_uint_flat(out_.claim(wire::kMaxHeader), large));
        int overflow = 0;
        const long long small = PyLong_AsLongLongAndOverflow(number, &overflow);
        if (overflow) return wide_integer(number, overflow, depth);
        unsigned_run_ = 0;
        return put(put_int_flat(out_.claim(wire::kMaxHeader), small));
    }

    // Beyond the signed 64 bits: 2^63 to 2^64 - 1 as unsigned, the rest as a big integer.
    // An exact int's to_bytes runs no code and makes no object a collection counts; only
    // the first lookups of the names it needs might, and the path is held for those.
    Outcome wide_integer(PyObject* number, int overflow, std::size_t depth) {
        if (!scalars_ || !scalars_->from_bytes()) hold_path(depth);
        WideIntForm wide;
        switch (wide_int(number, overflow, wide, scalars_)) {
            case WideInt::Unsigned:
                unsigned_run_ += unsigned_run_ < kUnsignedRun;
                return put(put_uint_flat(out_.claim(wire::kMaxHeader), wide.unsigned_value));
            case WideInt::Failed: return Outcome::Failed;
            case WideInt::Big: break;
        }
        unsigned_run_ = 0;
        if (wide.minimal.size() > wire::kMaxWireLength) return Outcome::StepAside;
        const auto n = static_cast<std::uint32_t>(wide.minimal.size());
        std::uint8_t* p = wire::put_ext_header(out_.claim(wire::kMaxHeader + n), ser::ext_code::kBigInt, n);
        std::memcpy(p, wide.minimal.data(), n);
        return put(p + n);
    }

    [[gnu::always_inline]] Outcome str(PyObject* text, std::size_t depth) {
        if (StrUtf8::is_large(text)) [[unlikely]] return large_str(text, depth);
        Py_ssize_t size = 0;
        const char* utf8 = PyUnicode_AsUTF8AndSize(text, &size);
        if (!utf8) return not_utf8(text, depth);
        return bytes_with_header(wire::kStrForms, utf8, size);
    }

    [[gnu::noinline]] Outcome large_str(PyObject* text, std::size_t depth) {
        const int ascii = StrUtf8::is_ascii(text);
        if (ascii < 0) return not_utf8(text, depth);
        if (!ascii) return wide_str(text, depth);
        StrUtf8 utf8;
        if (!utf8.read_cached(text)) return not_utf8(text, depth);
        return bytes_with_header(wire::kStrForms, utf8.data(), utf8.size());
    }

    // A large non-ASCII text is encoded a slice at a time, so no whole copy of it is made
    // beside the output. Its length is known at the end: the widest header is reserved and
    // the text moved up to the header it takes.
    Outcome wide_str(PyObject* text, std::size_t depth) {
        constexpr Py_ssize_t kSlice = Py_ssize_t{1} << 16;
        constexpr std::size_t kWidest = 5;
        const std::size_t start = out_.size();
        out_.commit(out_.claim(kWidest) + kWidest);
        const Py_ssize_t length = PyUnicode_GetLength(text);
        for (Py_ssize_t at = 0; at < length; at += kSlice) {
            Ref slice = Ref::steal(PyUnicode_Substring(text, at, std::min(length, at + kSlice)));
            Ref utf8 = slice ? Ref::steal(PyUnicode_AsUTF8String(slice.get())) : Ref();
            if (!utf8) {
                out_.truncate(start);
                return not_utf8(text, depth);
            }
            out_.append(reinterpret_cast<const std::uint8_t*>(PyBytes_AsString(utf8.get())),
                        static_cast<std::size_t>(PyBytes_Size(utf8.get())));
        }
        const std::size_t n = out_.size() - start - kWidest;
        if (n > wire::kMaxWireLength) {
            out_.truncate(start);
            return Outcome::StepAside;
        }
        const std::size_t header = wire::length_size(wire::kStrForms, n);
        std::uint8_t* base = out_.data() + start;
        if (header != kWidest) std::memmove(base + header, base + kWidest, n);
        wire::put_length(base, wire::kStrForms, static_cast<std::uint32_t>(n));
        out_.truncate(start + header + n);
        return Outcome::Done;
    }

    // Lone surrogates: the general road knows their repair (and raises anything else).
    [[gnu::noinline]] Outcome not_utf8(PyObject* text, std::size_t depth) {
        PyErr_Clear();
        return generic(text, depth);
    }

    Outcome bin(const char* data, Py_ssize_t size) { return bytes_with_header(wire::kBinForms, data, size); }

    [[gnu::always_inline]] Outcome bytes_with_header(const wire::LengthForms& forms, const char* data,
                                                     Py_ssize_t size) {
        auto n = static_cast<std::size_t>(size);
        if (n > wire::kMaxWireLength) return Outcome::StepAside;
        std::uint8_t* p = wire::put_length(out_.claim(wire::kMaxHeader + n), forms, static_cast<std::uint32_t>(n));
        copy_bytes(p, data, n);
        return put(p + n);
    }

    Outcome open(const wire::LengthForms& forms, Py_ssize_t count, std::size_t depth) {
        if (depth >= kMaxConvertDepth || static_cast<std::size_t>(count) > wire::kMaxWireLength) [[unlikely]]
            return open_at_a_limit(forms, count, depth);
        return put(wire::put_length(out_.claim(wire::kMaxHeader), forms, static_cast<std::uint32_t>(count)));
    }

    // A container's items are encoded one level down. The encoder refuses a container at
    // depth 512, but the converter refuses its first item first, so only an empty one there
    // is the encoder's to refuse.
    [[gnu::noinline]] Outcome open_at_a_limit(const wire::LengthForms& forms, Py_ssize_t count, std::size_t depth) {
        if (depth >= ser::kMaxEncodeDepth && count == 0) return Outcome::StepAside;
        if (static_cast<std::size_t>(count) > wire::kMaxWireLength) return Outcome::StepAside;
        if (count != 0 && depth >= kMaxConvertDepth) {
            PyErr_SetString(PyExc_ValueError, "recursion limit exceeded");
            return Outcome::Failed;
        }
        return put(wire::put_length(out_.claim(wire::kMaxHeader), forms, static_cast<std::uint32_t>(count)));
    }

    // Python code run while a list was converted may shrink it: the items it still had are
    // all there is, so the header is rewritten for that count.
    void shrink_header(std::size_t at, std::uint32_t old_count, std::uint32_t new_count) {
        std::size_t old_size = wire::length_size(wire::kArrayForms, old_count);
        std::size_t new_size = wire::length_size(wire::kArrayForms, new_count);
        std::uint8_t* base = out_.data() + at;
        std::memmove(base + new_size, base + old_size, out_.size() - at - old_size);
        wire::put_length(base, wire::kArrayForms, new_count);
        out_.truncate(out_.size() - (old_size - new_size));
    }

    [[gnu::noinline]] Outcome list(PyObject* list, std::size_t depth) {
        Py_ssize_t count = PyList_Size(list);
        std::size_t header_at = out_.size();
        if (Outcome header = open(wire::kArrayForms, count, depth); header != Outcome::Done) return header;
        enter(list, depth);
        Outcome r = list_items(list, count, header_at, depth);
        leave(depth);
        return r;
    }

    // The items are read in place where the interpreter allows (glue::list_items), and read
    // again after Python code ran, which may have moved them or shortened the list: before
    // each item the bound is the smaller of the length at the start and the length now. A
    // long list's items outgrow the caches: each is asked for a few items ahead of its turn.
    static constexpr Py_ssize_t kFetchAhead = 12;
    Outcome list_items(PyObject* list, Py_ssize_t count, std::size_t header_at, std::size_t depth) {
        std::uint64_t runs = python_runs_;
        PyObject** items = glue::list_items(list);
        Py_ssize_t bound = count, i = 0;
        for (;; ++i) {
            if (runs != python_runs_) {  // only Python code can change the list under us
                runs = python_runs_;
                bound = std::min(count, PyList_Size(list));
                items = glue::list_items(list);
            }
            if (i >= bound) break;
            if (items && i + kFetchAhead < bound) __builtin_prefetch(items[i + kFetchAhead]);
            PyObject* item = items ? items[i] : PyList_GetItem(list, i);
            if (Outcome r = value(item, depth + 1); r != Outcome::Done) return r;
        }
        if (i < count) shrink_header(header_at, static_cast<std::uint32_t>(count), static_cast<std::uint32_t>(i));
        return Outcome::Done;
    }

    [[gnu::noinline]] Outcome tuple(PyObject* tuple, std::size_t depth) {
        Py_ssize_t count = PyTuple_Size(tuple);
        if (Outcome header = open(wire::kArrayForms, count, depth); header != Outcome::Done) return header;
        enter(tuple, depth);
        PyObject** items = glue::tuple_items(tuple);  // a tuple's items never move
        Outcome r = Outcome::Done;
        for (Py_ssize_t i = 0; i < count && r == Outcome::Done; ++i)
            r = value(items ? items[i] : PyTuple_GetItem(tuple, i), depth + 1);
        leave(depth);
        return r;
    }

    [[gnu::noinline]] Outcome dict(PyObject* dict, std::size_t depth) {
        Py_ssize_t count = PyDict_Size(dict);
        if (Outcome header = open(wire::kMapForms, count, depth); header != Outcome::Done) return header;
        enter(dict, depth);
        Outcome r = dict_items(dict, count, depth);
        leave(depth);
        return r;
    }

    // glue::walk_dict's walk on borrowed entries, its size check made only after Python code
    // ran: nothing else can change the dict.
    Outcome dict_items(PyObject* dict, Py_ssize_t count, std::size_t depth) {
        Py_ssize_t pos = 0, fetched = 0;
        PyObject *key, *val;
        std::uint64_t runs = python_runs_;
        while (PyDict_Next(dict, &pos, &key, &val)) {
            if (++fetched > count) glue::panic(glue::kDictKeysChanged);
            if (Outcome r = pair(key, val, depth + 1); r != Outcome::Done) return r;
            if (runs != python_runs_) {  // only Python code can change the dict under us
                runs = python_runs_;
                if (PyDict_Size(dict) != count) glue::panic(glue::kDictChangedSize);
            }
        }
        if (fetched != count) glue::panic(glue::kDictKeysChanged);  // the header promised `count` pairs
        return Outcome::Done;
    }

    // Keys repeat across dicts and across calls: their encoded form is kept (KeyForms).
    // A key of kMaxEncoded code points or more never fits an entry: it skips the lookup.
    Outcome str_key(PyObject* key, std::size_t depth) {
        if (!keys_ || glue::str_length(key) >= static_cast<Py_ssize_t>(KeyForms::kMaxEncoded))
            return str(key, depth);
        if (const KeyForms::Entry* known = keys_->find(key)) {
            std::uint8_t* p = out_.claim(KeyForms::kMaxEncoded);
            std::memcpy(p, known->encoded, KeyForms::kMaxEncoded);
            return put(p + known->size);
        }
        out_.claim(KeyForms::kMaxEncoded + wire::kMaxHeader);  // room to read the entry back whole
        std::size_t at = out_.size();
        Outcome r = str(key, depth);
        std::size_t size = out_.size() - at;
        if (r == Outcome::Done && size <= KeyForms::kMaxEncoded) keys_->remember(key, out_.data() + at, size);
        return r;
    }

    Outcome pair(PyObject* key, PyObject* val, std::size_t depth) {
        if (Py_TYPE(key) == &PyUnicode_Type) {
            Outcome r = str_key(key, depth);
            return r == Outcome::Done ? value(val, depth) : r;
        }
        if (glue::is_inert(key)) {
            Outcome r = value(key, depth);
            return r == Outcome::Done ? value(val, depth) : r;
        }
        return held_pair(key, val, depth);
    }

    // The key's conversion may run code that drops the value from the dict: the value is
    // held until it is written, and if code ran, letting it go may free it (and run code).
    [[gnu::noinline]] Outcome held_pair(PyObject* key, PyObject* val, std::size_t depth) {
        std::uint64_t runs = python_runs_;
        Outcome r;
        {
            Ref hold = Ref::borrow(val);
            r = value(key, depth);
            if (r == Outcome::Done) r = value(val, depth);
        }
        if (runs != python_runs_) python_may_run();
        return r;
    }

    void python_may_run() { ++python_runs_; }

    // Before Python code may run: the containers being walked are held from here on.
    void hold_path(std::size_t depth) {
        for (; held_ < depth; ++held_) Py_IncRef(path_[held_]);
        python_may_run();
    }

    static InterpreterCaches* shared() { return interpreter_caches(); }

    void enter(PyObject* container, std::size_t depth) { path_[depth] = container; }

    void leave(std::size_t depth) {
        if (held_ <= depth) return;
        held_ = depth;
        python_may_run();  // the last reference may go here, and finalizers run code
        Py_DecRef(path_[depth]);
    }

    // Everything without a fast form: the general conversion, then the Value encoder, in
    // place at the end of the buffer. Python code may run here, so the containers being
    // walked and the object itself are held first.
    [[gnu::noinline]] Outcome generic(PyObject* object, std::size_t depth) {
        hold_path(depth);
        Ref hold = Ref::borrow(object);
        ser::Value converted;
        if (!py_to_value(object, depth, converted)) return Outcome::Failed;
        if (!ser::encode_value(converted, out_, depth)) return Outcome::StepAside;
        return Outcome::Done;
    }

    ser::ScratchBuffer& lent_;
    ser::ScratchBuffer out_;
    InterpreterCaches* caches_ = shared();  // none in an interpreter that does not own them
    KeyForms* keys_ = caches_ ? &caches_->keys : nullptr;
    ScalarCalls* scalars_ = caches_ ? &caches_->scalars : nullptr;
    std::array<PyObject*, kMaxConvertDepth + 1> path_;  // the containers being walked, by depth
    std::size_t held_ = 0;                               // path_[0, held_) hold a reference
    std::uint64_t python_runs_ = 0;                      // moves whenever Python code may have run
    static constexpr int kUnsignedRun = 2;
    int unsigned_run_ = 0;  // unsigned ints beyond the signed range in a row, up to kUnsignedRun
};

// A large bytes or str alone is the whole output: sized exactly and written with one copy,
// with no scratch to grow, copy out of and give back.
constexpr Py_ssize_t kLargeAlone = Py_ssize_t{1} << 16;

PyObject* encode_alone(const wire::LengthForms& forms, const char* data, Py_ssize_t size, Outcome& outcome) {
    const auto n = static_cast<std::size_t>(size);
    outcome = Outcome::StepAside;  // the encoder's refusal
    if (n > wire::kMaxWireLength) return nullptr;
    const std::size_t header = wire::length_size(forms, n);
    PyObject* bytes = PyBytes_FromStringAndSize(nullptr, static_cast<Py_ssize_t>(header + n));
    outcome = bytes ? Outcome::Done : Outcome::Failed;
    if (!bytes) return nullptr;
    std::uint8_t* p = reinterpret_cast<std::uint8_t*>(PyBytes_AsString(bytes));
    std::memcpy(wire::put_length(p, forms, static_cast<std::uint32_t>(n)), data, n);
    return bytes;
}

// The output of a large bytes or str alone, or nullptr with `outcome` Done when `object`
// is not one (then nothing is set).
[[gnu::noinline]] PyObject* encode_large_alone(PyObject* object, Outcome& outcome) {
    outcome = Outcome::Done;
    PyTypeObject* type = Py_TYPE(object);
    if (type == &PyBytes_Type && PyBytes_Size(object) >= kLargeAlone)
        return encode_alone(wire::kBinForms, PyBytes_AsString(object), PyBytes_Size(object), outcome);
    // Only an ASCII text is its own UTF-8; any other is encoded a slice at a time into the
    // scratch, whose large contents leave it piece by piece.
    if (type != &PyUnicode_Type || !StrUtf8::is_large(object)) return nullptr;
    StrUtf8 utf8;
    if (StrUtf8::is_ascii(object) > 0 && utf8.read_cached(object))
        return encode_alone(wire::kStrForms, utf8.data(), utf8.size(), outcome);
    PyErr_Clear();  // the encoder's road meets the same error again
    return nullptr;
}

}  // namespace

DirectOutcome encode_direct_into(PyObject* object, ser::ScratchBuffer& out) {
    const std::size_t start = out.size();
    const DirectOutcome outcome = DirectEncoder(out).value(object, 0);
    if (outcome != Outcome::Done) out.truncate(start);
    return outcome;
}

DirectOutcome DirectRun::append(PyObject* object) {
    ser::ScratchBuffer& out = buffer();
    const std::size_t start = out.size();
    const DirectOutcome outcome = static_cast<DirectEncoder*>(encoder_)->value(object, 0);
    if (outcome != Outcome::Done) out.truncate(start);
    return outcome;
}

ser::ScratchBuffer& DirectRun::buffer() { return static_cast<DirectEncoder*>(encoder_)->buffer(); }

bool run_direct(ser::ScratchBuffer& out, bool (*body)(void*, DirectRun&), void* context) {
    DirectEncoder encoder(out);
    DirectRun run(&encoder);
    return body(context, run);
}

PyObject* encode_direct(PyObject* object, DirectOutcome& outcome) {
    if (Py_TYPE(object) == &PyBytes_Type || Py_TYPE(object) == &PyUnicode_Type) {
        PyObject* alone = encode_large_alone(object, outcome);
        if (alone || outcome != Outcome::Done) return alone;
    }
    ser::ScratchLease lease;
    ser::ScratchBuffer& out = lease.buffer();
    outcome = DirectEncoder(out).value(object, 0);  // the encoder hands the buffer back as it ends
    if (outcome != Outcome::Done) return nullptr;
    auto size = static_cast<Py_ssize_t>(out.size());
    if (out.size() <= ser::ScratchBuffer::kKeptCapacity)
        return PyBytes_FromStringAndSize(reinterpret_cast<const char*>(out.data()), size);
    PyObject* bytes = PyBytes_FromStringAndSize(nullptr, size);  // filled as the buffer drains
    if (bytes) out.drain_to(reinterpret_cast<std::uint8_t*>(PyBytes_AsString(bytes)));
    return bytes;
}

}  // namespace qzpyobjects::conversion
