#include "qzpyobjects/conversion/direct_encoder.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>

#include "qzfastobjects/common/short_copy.hpp"
#include "qzfastobjects/serialization/decoder.hpp"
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
using Outcome = Encoding;

using qzfastobjects::common::copy_bytes;

// The encoder's bytes of values built by the conversion decode to those values again.
constexpr ser::DecodeOptions kAsWritten{.raw_str = false, .ext_as_bin = false};

// Containers are walked through borrowed references: nothing can drop them while no Python
// code runs, and only generic() runs any. So the containers being walked are kept on a path
// and referenced only when generic() is about to run code; each walk notices from a counter
// that code ran, and checks its container again as the converter does.
//
// A value the encoder refuses answers Refused with refusal_ holding the error and its Value,
// and the buffer as it was before that value. Each container it lies in then builds its own
// Value from its items written so far (decoded back), the refused one and the rest
// converted, and answers Refused in turn: the conversion runs once over every value.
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
    Refusal& refusal() { return refusal_; }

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
    Outcome refuse(ser::MsgpackError error, ser::Value value) {
        refusal_.error = error;
        refusal_.value = std::move(value);
        return Outcome::Refused;
    }

    Outcome put(std::uint8_t* end) {
        out_.commit(end);
        return Outcome::Encoded;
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
        if (wide.minimal.size() > wire::kMaxWireLength)
            return refuse(ser::MsgpackError::InvalidValue, ser::BigInt{ser::Bytes(wide.minimal.begin(), wide.minimal.end())});
        const auto n = static_cast<std::uint32_t>(wide.minimal.size());
        std::uint8_t* p = wire::put_ext_header(out_.claim(wire::kMaxHeader + n), ser::ext_code::kBigInt, n);
        std::memcpy(p, wide.minimal.data(), n);
        return put(p + n);
    }

    // An ASCII text is its own UTF-8, read where it lies; only any other is asked of the
    // interpreter, and a large one is kept from leaving a UTF-8 copy attached to it.
    [[gnu::always_inline]] Outcome str(PyObject* text, std::size_t depth) {
        Py_ssize_t size = 0;
        if (const char* ascii = glue::ascii_in_place(text, size)) [[likely]]
            return bytes_with_header(wire::kStrForms, ascii, size);
        if (StrUtf8::is_large(text)) [[unlikely]] return large_str(text, depth);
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
        std::uint8_t* base = out_.data() + start;
        if (n > wire::kMaxWireLength) {
            ser::Str refused{std::string(reinterpret_cast<const char*>(base + kWidest), n)};
            out_.truncate(start);
            return refuse(ser::MsgpackError::InvalidValue, std::move(refused));
        }
        const std::size_t header = wire::length_size(wire::kStrForms, n);
        if (header != kWidest) std::memmove(base + header, base + kWidest, n);
        wire::put_length(base, wire::kStrForms, static_cast<std::uint32_t>(n));
        out_.truncate(start + header + n);
        return Outcome::Encoded;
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
        if (n > wire::kMaxWireLength) [[unlikely]] return too_long(forms, data, n);
        std::uint8_t* p = wire::put_length(out_.claim(wire::kMaxHeader + n), forms, static_cast<std::uint32_t>(n));
        copy_bytes(p, data, n);
        return put(p + n);
    }

    [[gnu::noinline]] Outcome too_long(const wire::LengthForms& forms, const char* data, std::size_t n) {
        if (&forms == &wire::kBinForms)
            return refuse(ser::MsgpackError::InvalidValue, ser::Bin{ser::Bytes(data, data + n)});
        return refuse(ser::MsgpackError::InvalidValue, ser::Str{std::string(data, n)});
    }

    Outcome open(PyObject* container, const wire::LengthForms& forms, Py_ssize_t count, std::size_t depth) {
        if (depth >= kMaxConvertDepth || static_cast<std::size_t>(count) > wire::kMaxWireLength) [[unlikely]]
            return open_at_a_limit(container, forms, count, depth);
        return put(wire::put_length(out_.claim(wire::kMaxHeader), forms, static_cast<std::uint32_t>(count)));
    }

    // A container's items are encoded one level down. The encoder refuses a container at
    // depth 512, but the converter refuses its first item first, so only an empty one there
    // is the encoder's to refuse. One too long for a header is refused once converted.
    [[gnu::noinline]] Outcome open_at_a_limit(PyObject* container, const wire::LengthForms& forms, Py_ssize_t count,
                                              std::size_t depth) {
        if (depth >= ser::kMaxEncodeDepth && count == 0) {
            if (&forms == &wire::kMapForms) return refuse(ser::MsgpackError::RecursionLimit, ser::Map{});
            return refuse(ser::MsgpackError::RecursionLimit, ser::Array{});
        }
        if (static_cast<std::size_t>(count) > wire::kMaxWireLength) {
            hold_path(depth);
            Ref hold = Ref::borrow(container);
            ser::Value converted;
            if (!py_to_value(container, depth, converted)) return Outcome::Failed;
            return refuse(ser::MsgpackError::InvalidValue, std::move(converted));
        }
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
        if (Outcome header = open(list, wire::kArrayForms, count, depth); header != Outcome::Encoded) return header;
        enter(list, depth);
        Outcome r = list_items(list, count, header_at, depth);
        leave(depth);
        return r;
    }

    // The items are read in place where the interpreter allows (glue::list_items), and read
    // again after Python code ran, which may have moved them or shortened the list: before
    // each item the bound is the smaller of the length at the start and the length now. A
    // long list's items outgrow the caches: each is asked for far enough ahead of its turn
    // to arrive from memory in time (32 items of a few nanoseconds each), its first two
    // cache lines, since a short str's characters begin 40 bytes in.
    static constexpr Py_ssize_t kFetchAhead = 32;
    // Below kFetchFrom items a list's items fit the caches, and asking for them is only
    // more work: where a loop over `count` items stops asking.
    static constexpr Py_ssize_t kFetchFrom = Py_ssize_t{1} << 14;
    static Py_ssize_t fetch_limit(Py_ssize_t count) { return count >= kFetchFrom ? count - kFetchAhead : 0; }
    static void fetch_ahead(PyObject* item) {
        __builtin_prefetch(item);
        __builtin_prefetch(reinterpret_cast<const char*>(item) + 56);
    }
    // Up to kIntRun exact ints read in 64 bits, written with the output's end held in hand:
    // the general road reloads it after each store, since a byte store may alias anything.
    // Room for the run is claimed once; no Python code runs. The index of the first item not
    // written. Only a list that begins with ints takes it (ints_first): checking every item
    // for the start of a run cost lists of mixed items more than runs save.
    static constexpr Py_ssize_t kIntRun = 256;
    [[gnu::noinline]] Py_ssize_t int_run(PyObject** items, Py_ssize_t i, Py_ssize_t bound) {
        const Py_ssize_t end = std::min(bound, i + kIntRun), fetch_until = fetch_limit(bound);
        std::uint8_t* at = out_.claim(wire::kMaxHeader * static_cast<std::size_t>(end - i));
        for (; i < end; ++i) {
            if (i < fetch_until) fetch_ahead(items[i + kFetchAhead]);
            PyObject* item = items[i];
            std::uint64_t bits = 0;
            if (Py_TYPE(item) != &PyLong_Type) break;
            const glue::IntRead read = glue::int_value(item, bits);
            if (read == glue::IntRead::NotRead) break;
            at = read == glue::IntRead::Signed ? put_int_flat(at, static_cast<std::int64_t>(bits))
                                               : put_uint_flat(at, bits);
        }
        out_.commit(at);
        return i;
    }

    // The ints a list begins with, in runs; where the general road takes over.
    Py_ssize_t ints_first(PyObject** items, Py_ssize_t count) {
        Py_ssize_t i = 0;
        while (i < count && Py_TYPE(items[i]) == &PyLong_Type) {
            const Py_ssize_t next = int_run(items, i, count);
            if (next == i) break;
            i = next;
        }
        return i;
    }

    Outcome list_items(PyObject* list, Py_ssize_t count, std::size_t header_at, std::size_t depth) {
        std::uint64_t runs = python_runs_;
        PyObject** items = glue::list_items(list);
        Py_ssize_t bound = count, i = items ? ints_first(items, count) : 0;
        Py_ssize_t fetch_until = fetch_limit(count);
        for (;; ++i) {
            if (runs != python_runs_) {  // only Python code can change the list under us
                runs = python_runs_;
                bound = std::min(count, PyList_Size(list));
                items = glue::list_items(list);
                fetch_until = std::min(fetch_until, bound - kFetchAhead);
            }
            if (i >= bound) break;
            if (items && i < fetch_until) fetch_ahead(items[i + kFetchAhead]);
            PyObject* item = items ? items[i] : PyList_GetItem(list, i);
            Outcome r = value(item, depth + 1);
            if (r == Outcome::Refused) [[unlikely]] return list_refused(list, count, i, header_at, depth);
            if (r != Outcome::Encoded) return r;
        }
        if (i < count) shrink_header(header_at, static_cast<std::uint32_t>(count), static_cast<std::uint32_t>(i));
        return Outcome::Encoded;
    }

    [[gnu::noinline]] Outcome tuple(PyObject* tuple, std::size_t depth) {
        Py_ssize_t count = PyTuple_Size(tuple);
        std::size_t header_at = out_.size();
        if (Outcome header = open(tuple, wire::kArrayForms, count, depth); header != Outcome::Encoded) return header;
        enter(tuple, depth);
        PyObject** items = glue::tuple_items(tuple);  // a tuple's items never move
        Outcome r = Outcome::Encoded;
        Py_ssize_t i = 0;
        const Py_ssize_t fetch_until = fetch_limit(count);
        for (; i < count && r == Outcome::Encoded; ++i) {
            if (items && i < fetch_until) fetch_ahead(items[i + kFetchAhead]);
            r = value(items ? items[i] : PyTuple_GetItem(tuple, i), depth + 1);
        }
        if (r == Outcome::Refused) r = tuple_refused(tuple, i - 1, header_at, depth);
        leave(depth);
        return r;
    }

    // The items written since `from`, decoded back into the Values they were encoded from.
    void decode_written(std::size_t from, ser::Array& into) {
        const std::size_t end = out_.size();
        for (std::size_t at = from; at < end;) {
            auto item = ser::decode_value(out_.data(), end, at, kAsWritten);
            if (!item) glue::panic("the encoder's own bytes did not decode");
            into.push_back(std::move(*item));
        }
    }

    std::size_t items_start(const wire::LengthForms& forms, std::size_t header_at) const {
        return header_at + wire::length_header_size(forms, out_.data()[header_at]);
    }

    // An item of the array whose header is at `header_at` was refused: the array's Value,
    // the items written before it decoded back, the rest converted by `rest` as the
    // conversion would.
    template <class Rest>
    Outcome array_refused(std::size_t count, std::size_t header_at, std::size_t depth, Rest&& rest) {
        ser::Array items;
        items.reserve(count);
        decode_written(items_start(wire::kArrayForms, header_at), items);
        items.push_back(std::move(refusal_.value));
        out_.truncate(header_at);
        hold_path(depth + 1);
        if (!rest(items)) return Outcome::Failed;
        refusal_.value = std::move(items);
        return Outcome::Refused;
    }

    [[gnu::noinline]] Outcome list_refused(PyObject* list, Py_ssize_t count, Py_ssize_t i, std::size_t header_at,
                                           std::size_t depth) {
        return array_refused(static_cast<std::size_t>(count), header_at, depth, [&](ser::Array& items) {
            return list_rest_to_value(list, i + 1, count, depth, items);
        });
    }

    [[gnu::noinline]] Outcome tuple_refused(PyObject* tuple, Py_ssize_t i, std::size_t header_at, std::size_t depth) {
        return array_refused(static_cast<std::size_t>(PyTuple_Size(tuple)), header_at, depth,
                             [&](ser::Array& items) { return tuple_rest_to_value(tuple, i + 1, depth, items); });
    }

    [[gnu::noinline]] Outcome dict(PyObject* dict, std::size_t depth) {
        Py_ssize_t count = PyDict_Size(dict);
        std::size_t header_at = out_.size();
        if (Outcome header = open(dict, wire::kMapForms, count, depth); header != Outcome::Encoded) return header;
        enter(dict, depth);
        Outcome r = dict_items(dict, count, header_at, depth);
        leave(depth);
        return r;
    }

    // glue::walk_dict's walk on borrowed entries, its size check made only after Python code
    // ran: nothing else can change the dict.
    Outcome dict_items(PyObject* dict, Py_ssize_t count, std::size_t header_at, std::size_t depth) {
        Py_ssize_t pos = 0, fetched = 0;
        PyObject *key, *val;
        std::uint64_t runs = python_runs_;
        while (PyDict_Next(dict, &pos, &key, &val)) {
            if (++fetched > count) glue::panic(glue::kDictKeysChanged);
            Outcome r = pair(key, val, depth + 1);
            if (r == Outcome::Refused) [[unlikely]] return dict_refused(dict, glue::DictPlace{count, pos, fetched}, header_at, depth);
            if (r != Outcome::Encoded) return r;
            if (runs != python_runs_) {  // only Python code can change the dict under us
                runs = python_runs_;
                if (PyDict_Size(dict) != count) glue::panic(glue::kDictChangedSize);
            }
        }
        if (fetched != count) glue::panic(glue::kDictKeysChanged);  // the header promised `count` pairs
        return Outcome::Encoded;
    }

    // A key or a value of the pair fetched last was refused: the dict's Value, its other
    // entries converted from `place` on as the conversion would.
    [[gnu::noinline]] Outcome dict_refused(PyObject* dict, glue::DictPlace place, std::size_t header_at,
                                           std::size_t depth) {
        ser::Array written;
        decode_written(items_start(wire::kMapForms, header_at), written);
        out_.truncate(header_at);
        ser::Map pairs;
        pairs.reserve(static_cast<std::size_t>(place.size));
        for (std::size_t k = 0; k + 1 < written.size(); k += 2)
            pairs.emplace_back(std::move(written[k]), std::move(written[k + 1]));
        if (refused_key_) pairs.emplace_back(std::move(*refused_key_), std::move(refusal_.value));
        else pairs.emplace_back(std::move(written.back()), std::move(refusal_.value));
        refused_key_.reset();
        hold_path(depth + 1);
        if (!dict_rest_to_value(dict, place, depth, pairs)) return Outcome::Failed;
        refusal_.value = std::move(pairs);
        return Outcome::Refused;
    }

    // A pair's key was refused: its value is converted, the pair to be completed by the dict.
    // The value is still held by the caller, or no code ran since the dict lent it.
    [[gnu::noinline]] Outcome key_refused(PyObject* val, std::size_t depth) {
        hold_path(depth);
        Ref hold = Ref::borrow(val);
        ser::Value converted;
        if (!py_to_value(val, depth, converted)) return Outcome::Failed;
        refused_key_ = std::move(refusal_.value);
        refusal_.value = std::move(converted);
        return Outcome::Refused;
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
        if (r == Outcome::Encoded && size <= KeyForms::kMaxEncoded) keys_->remember(key, out_.data() + at, size);
        return r;
    }

    Outcome pair(PyObject* key, PyObject* val, std::size_t depth) {
        if (Py_TYPE(key) == &PyUnicode_Type) return value_after(str_key(key, depth), val, depth);
        if (glue::is_inert(key)) return value_after(value(key, depth), val, depth);
        return held_pair(key, val, depth);
    }

    Outcome value_after(Outcome key, PyObject* val, std::size_t depth) {
        if (key == Outcome::Encoded) return value(val, depth);
        return key == Outcome::Refused ? key_refused(val, depth) : key;
    }

    // The key's conversion may run code that drops the value from the dict: the value is
    // held until it is written, and if code ran, letting it go may free it (and run code).
    [[gnu::noinline]] Outcome held_pair(PyObject* key, PyObject* val, std::size_t depth) {
        std::uint64_t runs = python_runs_;
        Outcome r;
        {
            Ref hold = Ref::borrow(val);
            r = value_after(value(key, depth), val, depth);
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
        const std::size_t start = out_.size();
        if (auto encoded = ser::encode_value(converted, out_, depth); !encoded) {
            out_.truncate(start);
            return refuse(encoded.error(), std::move(converted));
        }
        return Outcome::Encoded;
    }

    ser::ScratchBuffer& lent_;
    ser::ScratchBuffer out_;
    Refusal refusal_;
    std::optional<ser::Value> refused_key_;  // a refused key's Value, until its dict takes it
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

// nullptr with `outcome` Refused when longer than a header can say.
PyObject* encode_alone(const wire::LengthForms& forms, const char* data, Py_ssize_t size, Outcome& outcome) {
    const auto n = static_cast<std::size_t>(size);
    outcome = Outcome::Refused;
    if (n > wire::kMaxWireLength) return nullptr;
    const std::size_t header = wire::length_size(forms, n);
    PyObject* bytes = PyBytes_FromStringAndSize(nullptr, static_cast<Py_ssize_t>(header + n));
    outcome = bytes ? Outcome::Encoded : Outcome::Failed;
    if (!bytes) return nullptr;
    std::uint8_t* p = reinterpret_cast<std::uint8_t*>(PyBytes_AsString(bytes));
    std::memcpy(wire::put_length(p, forms, static_cast<std::uint32_t>(n)), data, n);
    return bytes;
}

// The output of a large bytes or str alone, or nullptr with `outcome` Encoded when `object`
// is not one or is to take the encoder's road (then nothing is set). One too long for a
// header takes that road too, which refuses it.
[[gnu::noinline]] PyObject* encode_large_alone(PyObject* object, Outcome& outcome) {
    outcome = Outcome::Encoded;
    PyTypeObject* type = Py_TYPE(object);
    PyObject* alone = nullptr;
    if (type == &PyBytes_Type && PyBytes_Size(object) >= kLargeAlone) {
        alone = encode_alone(wire::kBinForms, PyBytes_AsString(object), PyBytes_Size(object), outcome);
    } else {
        // Only an ASCII text is its own UTF-8; any other is encoded a slice at a time into
        // the scratch, whose large contents leave it piece by piece.
        if (type != &PyUnicode_Type || !StrUtf8::is_large(object)) return nullptr;
        StrUtf8 utf8;
        if (StrUtf8::is_ascii(object) > 0 && utf8.read_cached(object)) {
            alone = encode_alone(wire::kStrForms, utf8.data(), utf8.size(), outcome);
        } else {
            PyErr_Clear();  // the encoder's road meets the same error again
            return nullptr;
        }
    }
    if (outcome == Outcome::Refused) outcome = Outcome::Encoded;
    return alone;
}

Encoding append_with(DirectEncoder& encoder, PyObject* object, Refusal& refusal) {
    ser::ScratchBuffer& out = encoder.buffer();
    const std::size_t start = out.size();
    const Encoding outcome = encoder.value(object, 0);
    if (outcome != Outcome::Encoded) out.truncate(start);
    if (outcome == Outcome::Refused) refusal = std::move(encoder.refusal());
    return outcome;
}

}  // namespace

Encoding encode_direct_into(PyObject* object, ser::ScratchBuffer& out, Refusal& refusal) {
    DirectEncoder encoder(out);
    return append_with(encoder, object, refusal);
}

Encoding DirectRun::append(PyObject* object, Refusal& refusal) {
    return append_with(*static_cast<DirectEncoder*>(encoder_), object, refusal);
}

bool run_direct(ser::ScratchBuffer& out, RunBody body) {
    DirectEncoder encoder(out);
    DirectRun run(&encoder, encoder.buffer());
    return body(run);
}

PyObject* encode_direct(PyObject* object, Encoding& outcome, Refusal& refusal) {
    if (Py_TYPE(object) == &PyBytes_Type || Py_TYPE(object) == &PyUnicode_Type) {
        PyObject* alone = encode_large_alone(object, outcome);
        if (alone || outcome != Outcome::Encoded) return alone;
    }
    ser::ScratchLease lease;
    ser::ScratchBuffer& out = lease.buffer();
    outcome = encode_direct_into(object, out, refusal);  // the encoder hands the buffer back as it ends
    if (outcome != Outcome::Encoded) return nullptr;
    auto size = static_cast<Py_ssize_t>(out.size());
    PyObject* bytes = nullptr;
    if (out.size() <= ser::ScratchBuffer::kKeptCapacity) {
        bytes = PyBytes_FromStringAndSize(reinterpret_cast<const char*>(out.data()), size);
    } else if ((bytes = PyBytes_FromStringAndSize(nullptr, size))) {  // filled as the buffer drains
        out.drain_to(reinterpret_cast<std::uint8_t*>(PyBytes_AsString(bytes)));
    }
    if (!bytes) outcome = Outcome::Failed;
    return bytes;
}

}  // namespace qzpyobjects::conversion
