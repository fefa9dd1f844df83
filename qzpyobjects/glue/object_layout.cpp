#include "qzpyobjects/glue/object_layout.hpp"

#include <cmath>
#include <initializer_list>
#include <limits>

#include "qzpyobjects/glue/ref.hpp"

namespace qzpyobjects::glue {
namespace {

// Each check turns its read on, asks it about objects whose answer the API knows, and leaves
// it on only if every answer agreed. An object that cannot be made is an error (-1).

// Widths around every digit boundary and both 64-bit limits, and some beyond them.
constexpr const char* kIntTexts[] = {
    "0", "1", "-1", "7", "-32", "1073741823", "-1073741823", "1073741824", "-1073741824",
    "2147483648", "-2147483649", "1152921504606846975", "1152921504606846976", "-1152921504606846976",
    "9223372036854775807", "-9223372036854775808", "9223372036854775808", "18446744073709551615",
    "-9223372036854775809", "18446744073709551616", "-18446744073709551616",
    "1267650600228229401496703205376", "-1267650600228229401496703205376",
};

// What the API says the reads must answer.
IntRead api_int_value(PyObject* number, std::uint64_t& bits) {
    int overflow = 0;
    const long long small = PyLong_AsLongLongAndOverflow(number, &overflow);
    if (!overflow) {
        bits = static_cast<std::uint64_t>(small);
        return IntRead::Signed;
    }
    bits = PyLong_AsUnsignedLongLong(number);
    if (!PyErr_Occurred()) return IntRead::Unsigned;
    PyErr_Clear();
    return IntRead::NotRead;
}

int check_ints() {
    direct_reads.ints = true;
    for (const char* text : kIntTexts) {
        Ref number = Ref::steal(PyLong_FromString(text, nullptr, 10));
        if (!number) return -1;
        std::uint64_t expected = 0, read = 0;
        const IntRead kind = api_int_value(number.get(), expected);
        if (int_value(number.get(), read) != kind || (kind != IntRead::NotRead && read != expected)) return 0;
    }
    return 1;
}

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

int check_floats() {
    direct_reads.floats = true;
    for (double value : {0.0, -0.0, 1.5, -2.25e300, 5e-324, std::numeric_limits<double>::infinity(),
                         std::numeric_limits<double>::quiet_NaN()}) {
        Ref number = Ref::steal(PyFloat_FromDouble(value));
        if (!number) return -1;
        if (!same_bits(float_value(number.get()), value)) return 0;
    }
    return 1;
}

// Items the sequences hold: distinct objects, so a read of the wrong slot shows.
struct Items {
    Ref a = Ref::steal(PyLong_FromLong(1001));
    Ref b = Ref::steal(PyFloat_FromDouble(2.5));
    Ref c = Ref::steal(PyUnicode_FromString("c"));
    Ref d = Ref::steal(PyTuple_New(0));
    bool made() const { return a && b && c && d; }
};

// type.__basicsize__: the bytes of an instance before its variable part. 0 where it cannot
// be read, which turns the read that asks for it off rather than failing the import.
std::size_t basic_size(PyTypeObject* type) {
    Ref size = Ref::steal(PyObject_GetAttrString(reinterpret_cast<PyObject*>(type), "__basicsize__"));
    const Py_ssize_t bytes = size ? PyLong_AsSsize_t(size.get()) : -1;
    if (bytes >= 0) return static_cast<std::size_t>(bytes);
    PyErr_Clear();
    return 0;
}

// A list that grew by appends, so its items were moved since it was made. The word at the
// offset is followed only once it can be the items' address: inside the list object, not
// one of the small counts beside it (reference count, size, allocated), not the type, and
// aligned. A wrong offset inside the object lands on one of those; none is read through.
int check_lists(const Items& items) {
    const std::size_t object_size = basic_size(&PyList_Type);
    Ref list = Ref::steal(PyList_New(0));
    if (!list) return -1;
    for (int round = 0; round < 3; ++round)
        for (const Ref* item : {&items.a, &items.b, &items.c, &items.d})
            if (PyList_Append(list.get(), item->get()) != 0) return -1;
    const std::size_t offset = direct_reads.list_items;
    if (offset % sizeof(void*) != 0 || offset + sizeof(void*) > object_size) return 0;
    const auto word = layout::field<std::uintptr_t>(list.get(), offset);
    if (word < 4096 || word % alignof(PyObject*) != 0 || word == reinterpret_cast<std::uintptr_t>(Py_TYPE(list.get())))
        return 0;
    direct_reads.lists = true;
    PyObject** in_place = list_items(list.get());
    for (Py_ssize_t i = 0; i < PyList_Size(list.get()); ++i)
        if (in_place[i] != PyList_GetItem(list.get(), i)) return 0;
    return 1;
}

// Only the first three of four items are compared, and only where they lie inside the
// tuple: a wrong offset reads the tuple's own header or items, never beyond it.
int check_tuples(const Items& items) {
    const std::size_t header_size = basic_size(&PyTuple_Type);
    Ref tuple = Ref::steal(PyTuple_Pack(4, items.a.get(), items.b.get(), items.c.get(), items.d.get()));
    if (!tuple) return -1;
    const std::size_t offset = direct_reads.tuple_items;
    const std::size_t tuple_size = header_size + 4 * sizeof(PyObject*);
    if (header_size == 0 || offset % sizeof(void*) != 0 || offset + 3 * sizeof(PyObject*) > tuple_size) return 0;
    direct_reads.tuples = true;
    PyObject** in_place = tuple_items(tuple.get());
    for (Py_ssize_t i = 0; i < 3; ++i)
        if (in_place[i] != PyTuple_GetItem(tuple.get(), i)) return 0;
    return 1;
}

int check_strs() {
    direct_reads.strs = true;
    for (const char* text : {"", "abc", "\xc3\xa9t\xc3\xa9", "\xf0\x9f\x98\x80 wide", "a longer text of ascii only"}) {
        Ref str = Ref::steal(PyUnicode_FromString(text));
        if (!str) return -1;
        if (str_length(str.get()) != PyUnicode_GetLength(str.get())) return 0;
    }
    return 1;
}

// ASCII texts (short, long, made by joining) and texts of every other kind: the ASCII ones
// are read where PyUnicode_AsUTF8AndSize finds them, the same pointer and size; no other
// is read at all.
int check_ascii_strs() {
    direct_reads.ascii_strs = true;
    const struct {
        const char* text;
        bool ascii;
    } texts[] = {{"", true}, {"a", true}, {"item-123456", true}, {"\x7f ascii to its last code point", true},
                 {"\xc2\x80", false}, {"caf\xc3\xa9", false}, {"\xe2\x82\xac", false}, {"\xf0\x9f\x98\x80", false}};
    for (const auto& t : texts) {
        Ref str = Ref::steal(PyUnicode_FromString(t.text));
        Ref joined = str ? Ref::steal(PyUnicode_Concat(str.get(), str.get())) : Ref();
        if (!joined) return -1;
        for (PyObject* text : {str.get(), joined.get()}) {
            Py_ssize_t size = -1, expected_size = -1;
            const char* in_place = ascii_in_place(text, size);
            if (!t.ascii) {
                if (in_place != nullptr) return 0;
                continue;
            }
            const char* expected = PyUnicode_AsUTF8AndSize(text, &expected_size);
            if (!expected) return -1;
            if (in_place != expected || size != expected_size) return 0;
        }
    }
    return 1;
}

// Keeps a read on only if its check passed; false when the check could not make its objects.
bool keep(int result, bool& read) {
    read = result > 0;
    return result >= 0;
}

bool checked = false;

}  // namespace

bool check_direct_reads(const std::optional<KnownLayout>& known) {
    direct_reads = DirectReads{};
    if (!known) return true;
    direct_reads.list_items = known->list_items;
    direct_reads.tuple_items = known->tuple_items;
    const Items items;
    const bool made = items.made() && keep(check_ints(), direct_reads.ints) &&
                      keep(check_floats(), direct_reads.floats) && keep(check_strs(), direct_reads.strs) &&
                      keep(check_ascii_strs(), direct_reads.ascii_strs) &&
                      keep(check_lists(items), direct_reads.lists) && keep(check_tuples(items), direct_reads.tuples);
    if (!made) direct_reads = DirectReads{};
    return made;
}

bool enable_direct_reads() {
    if (checked) return true;
    checked = check_direct_reads(known_layout(Py_Version));
    return checked;
}

}  // namespace qzpyobjects::glue
