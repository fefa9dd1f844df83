#pragma once
// Every read of an object's own memory that the limited API would otherwise make a call
// for. Under the 3.12 limited API each PyList_GetItem, PyLong_AsLongLong or Py_INCREF is a
// call into the interpreter; the encoders and decoders make them once or more per item.
//
// Two kinds live here:
// - Reference counts, changed in place always, in the low 32 bits of the count's word only:
//   why that holds on every interpreter that loads this module is said where they are.
// - Reads of ints, floats, list and tuple items, str lengths and ASCII text, mirrored from
//   the headers of the interpreter versions that layout_versions.hpp knows (3.12, 3.13,
//   3.14). Each mirror below names the headers it copies; the offsets of list and tuple
//   items, where those versions differ, are kept in layout_versions.hpp alone; the ASCII
//   text read was compared with the headers of 3.12 and 3.13 only, and says what it
//   assumes of 3.14. Every read is made only after the import-time check
//   (enable_direct_reads) found the running interpreter to be one of them and that read to
//   agree with the API on known objects. Until then, on any other version, or where a read
//   disagreed, the same functions answer through the API.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>

#include "qzpyobjects/glue/layout_versions.hpp"
#include "qzpyobjects/glue/python.hpp"

namespace qzpyobjects::glue {

static_assert(sizeof(void*) == 8, "the layouts mirrored here are those of 64-bit builds");
static_assert(std::endian::native == std::endian::little, "the count's low half is its first four bytes");
static_assert(sizeof(PyObject) == 16 && sizeof(PyVarObject) == 24);

// ---- Reference counts ----
//
// On a 64-bit build with the interpreter lock (this module is abi3, which a free-threaded
// build does not load) the count lives in the low 32 bits of the object's first word, and a
// count whose low 32 bits are negative marks an immortal object, never changed:
// - 3.12 and 3.13, Include/object.h: the word is a union of Py_ssize_t ob_refcnt and
//   PY_UINT32_T ob_refcnt_split[2]; Py_INCREF adds to ob_refcnt_split[PY_BIG_ENDIAN] alone,
//   and _Py_IsImmortal is (PY_INT32_T)ob_refcnt < 0.
// - 3.14, Include/object.h and Include/refcount.h: the word's low half is uint32_t
//   ob_refcnt, its high half ob_overflow and ob_flags (set on immortal and statically
//   allocated objects); Py_INCREF and Py_DECREF change the uint32_t alone, and
//   _Py_IsImmortal is (int32_t)ob_refcnt < 0.
// - Later versions: refcount.h keeps the low 32 bits as the count so that stable-ABI
//   modules compiled against 3.11 or older, which change the count in place, still work;
//   every version that loads them must keep that.
// The high half is therefore neither read nor written here, whatever it holds. A count
// that reaches 2^31 turns immortal, as it does under the interpreter's own Py_INCREF.

inline std::uint32_t& count_bits(PyObject* object) { return object->ob_refcnt_split[0]; }

inline bool is_immortal(PyObject* object) { return static_cast<std::int32_t>(count_bits(object)) < 0; }

inline void incref(PyObject* object) {
    if (!is_immortal(object)) ++count_bits(object);
}

// Only a count that reaches zero goes through the interpreter, which frees the object.
inline void decref(PyObject* object) {
    if (is_immortal(object)) return;
    if (count_bits(object) > 1) {
        --count_bits(object);
        return;
    }
    Py_DECREF(object);  // the last reference
}

inline void xincref(PyObject* object) {
    if (object) incref(object);
}

inline void xdecref(PyObject* object) {
    if (object) decref(object);
}

// ---- Guarded reads ----

namespace layout {

// Include/cpython/floatobject.h of 3.12, 3.13 and 3.14: PyFloatObject is the object
// header, then double ob_fval.
struct Float {
    PyObject head;
    double ob_fval;
};

// Include/cpython/longintrepr.h of 3.12, 3.13 and 3.14 (the same layout and inline
// functions in each): the object header, then _PyLongValue: uintptr_t lv_tag holds the
// number of digits above its _PyLong_NON_SIZE_BITS (3) low bits and the sign in the two
// lowest (_PyLong_SIGN_MASK: 0 positive, 1 zero, 2 negative; 3.13 and 3.14 reserve the third
// bit); the digits follow, PyLong_SHIFT (30) bits each, least significant first.
// _PyLong_IsCompact: lv_tag < (2 << 3), and then the value is (1 - (lv_tag & 3)) *
// ob_digit[0] (_PyLong_CompactValue): the sign's factor makes zero, whose ob_digit[0] each
// of the three headers says "may be undefined".
struct Long {
    PyObject head;
    std::uintptr_t lv_tag;
    std::uint32_t ob_digit[1];
};
constexpr unsigned kNonSizeBits = 3;
constexpr std::uintptr_t kSignMask = 3;
constexpr std::uintptr_t kNegative = 2;
constexpr unsigned kDigitBits = 30;

// Include/cpython/unicodeobject.h of 3.12, 3.13 and 3.14: PyASCIIObject, the head of every
// str, is the object header, then Py_ssize_t length (in code points), then the hash.
struct Str {
    PyObject head;
    Py_ssize_t length;  // in code points
};

template <class T>
T field(PyObject* object, std::size_t offset) {
    T value;
    std::memcpy(&value, reinterpret_cast<const char*>(object) + offset, sizeof value);
    return value;
}

}  // namespace layout

// Which reads the running interpreter allows: all off until enable_direct_reads() turns on
// those that passed, and for good in a module built never to call it.
struct DirectReads {
    bool lists = false;
    bool tuples = false;
    bool ints = false;
    bool floats = false;
    bool strs = false;
    bool ascii_strs = false;
    std::size_t list_items = 0;   // KnownLayout::list_items
    std::size_t tuple_items = 0;  // KnownLayout::tuple_items
};
inline DirectReads direct_reads;  // written once, at the first import

// Called at import: checks Py_Version (known_layout) and, on a known version, each read
// against the API's answers on objects it makes. False with a Python error set only when
// those objects cannot be made.
bool enable_direct_reads();

// The same check as if the running interpreter had the layout `known` (nullopt: unknown),
// every time it is called: what a test gives a forged layout to, which the check must turn
// off without reading outside the objects it made.
bool check_direct_reads(const std::optional<KnownLayout>& known);

// The items of a list, in place; nullptr where only PyList_GetItem may read them. The
// pointer holds until Python code runs (which may resize the list).
inline PyObject** list_items(PyObject* list) {
    return direct_reads.lists ? layout::field<PyObject**>(list, direct_reads.list_items) : nullptr;
}

// The items of a tuple, in place; nullptr where only PyTuple_GetItem may read them.
inline PyObject** tuple_items(PyObject* tuple) {
    if (!direct_reads.tuples) return nullptr;
    return reinterpret_cast<PyObject**>(reinterpret_cast<char*>(tuple) + direct_reads.tuple_items);
}

inline double float_value(PyObject* number) {
    return direct_reads.floats ? layout::field<double>(number, offsetof(layout::Float, ob_fval))
                               : PyFloat_AsDouble(number);
}

// A str's length in code points.
inline Py_ssize_t str_length(PyObject* text) {
    return direct_reads.strs ? layout::field<Py_ssize_t>(text, offsetof(layout::Str, length))
                             : PyUnicode_GetLength(text);
}

enum class IntRead {
    Signed,    // the bits are an int64
    Unsigned,  // the bits are a uint64 of 2^63 or more
    NotRead    // beyond 64 bits, or the reads are off: ask the API
};

// An int of three digits or more: read when it fits the 64 bits of an int64 or a uint64.
inline IntRead int_digits(std::uintptr_t tag, const std::uint32_t* digits, std::uint64_t& bits) {
    const std::uintptr_t count = tag >> layout::kNonSizeBits;
    if (count > 3 || (count == 3 && digits[2] >> (64 - 2 * layout::kDigitBits) != 0)) return IntRead::NotRead;
    std::uint64_t magnitude = digits[0] | std::uint64_t{digits[1]} << layout::kDigitBits;
    if (count == 3) magnitude |= std::uint64_t{digits[2]} << (2 * layout::kDigitBits);
    if ((tag & layout::kSignMask) != layout::kNegative) {
        bits = magnitude;
        return magnitude >> 63 ? IntRead::Unsigned : IntRead::Signed;
    }
    if (magnitude > std::uint64_t{1} << 63) return IntRead::NotRead;
    bits = 0 - magnitude;
    return IntRead::Signed;
}

// An exact int's value where it fits 64 bits. Up to two digits (below 2^60) it takes no
// branch on the number of digits or the sign, which a list of mixed ints makes a coin toss:
// a compact int reads its one digit twice and keeps none of the second, and the magnitude
// is multiplied by the sign's factor as _PyLong_CompactValue does, so zero reads 0 whatever
// its digit holds.
inline IntRead int_value(PyObject* number, std::uint64_t& bits) {
    if (!direct_reads.ints) return IntRead::NotRead;
    const auto tag = layout::field<std::uintptr_t>(number, offsetof(layout::Long, lv_tag));
    const auto* digits = reinterpret_cast<const std::uint32_t*>(reinterpret_cast<const char*>(number) +
                                                                offsetof(layout::Long, ob_digit));
    if (tag >= (std::uintptr_t{3} << layout::kNonSizeBits)) [[unlikely]] return int_digits(tag, digits, bits);
    const auto second = static_cast<std::uint32_t>(tag >> (layout::kNonSizeBits + 1));  // 1 for two digits
    const std::uint64_t magnitude = digits[0] | std::uint64_t{digits[second] & (0u - second)} << layout::kDigitBits;
    const auto sign = 1 - static_cast<std::int64_t>(tag & layout::kSignMask);  // 1, 0 or -1
    bits = static_cast<std::uint64_t>(static_cast<std::int64_t>(magnitude) * sign);
    return IntRead::Signed;
}

// ---- ASCII text in place ----

namespace layout {

// Include/cpython/unicodeobject.h of 3.12 and 3.13: PyASCIIObject, whose state bit-fields
// follow the hash in one unsigned int: interned (2 bits), kind (3), compact (1), ascii (1).
// A str both compact and ASCII (PyUnicode_IS_COMPACT_ASCII) keeps its characters right
// after that struct (_PyUnicode_COMPACT_DATA), and ASCII characters are their own UTF-8.
// 3.14's header was not read against this mirror: on 3.14 the read assumes the same, that
// bits 5 and 6 of the 32-bit word after the hash are compact and ascii and that the text
// starts 40 bytes in, and only the import-time check vouches for it. That check asks
// PyUnicode_AsUTF8AndSize about ASCII texts, short, long and joined, and turns the read off
// unless each answer is the same pointer and size, and about texts of every wider kind,
// which must not be read at all.
struct AsciiStr {
    PyObject head;
    Py_ssize_t length;
    Py_hash_t hash;
    std::uint32_t state;
};
static_assert(sizeof(AsciiStr) == 40);
constexpr std::uint32_t kCompactAscii = (1u << 5) | (1u << 6);  // state.compact, state.ascii

}  // namespace layout

// An exact str's UTF-8 where it lies, with its size, when the str is compact ASCII: what
// PyUnicode_AsUTF8AndSize would answer, without the call. nullptr for any other str, and for
// every str where the read is off.
inline const char* ascii_in_place(PyObject* text, Py_ssize_t& size) {
    if (!direct_reads.ascii_strs) return nullptr;
    const auto state = layout::field<std::uint32_t>(text, offsetof(layout::AsciiStr, state));
    if ((state & layout::kCompactAscii) != layout::kCompactAscii) return nullptr;
    size = layout::field<Py_ssize_t>(text, offsetof(layout::AsciiStr, length));
    return reinterpret_cast<const char*>(text) + sizeof(layout::AsciiStr);
}

}  // namespace qzpyobjects::glue
