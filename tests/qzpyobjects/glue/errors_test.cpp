// The error road: each core error type raises the exception of the module's error table, with
// the core's own text.

#include <functional>
#include <string>

#include "qzpyobjects/glue/errors.hpp"
#include "qzpyobjects/glue/ref.hpp"
#include "tests/qzpyobjects/glue/embedded_python.hpp"

namespace qzpyobjects::glue {
namespace {

using qzfastobjects::common::WireError;
using qzfastobjects::m1::M1Error;
using qzfastobjects::serialization::MsgpackError;
using qzfastobjects::user_friendly::UserFriendlyError;
using qzfastobjects::zvis::ZvisError;

// Records the exact type and the str() text of a taken exception. The default value, a null type
// with empty text, means nothing was pending.
struct Raised {
    PyObject* type = nullptr;
    std::string text;  // str() of the exception
};

// Takes and clears the pending exception, so each case starts with none set. The type pointer is
// only compared, never owned. If str() or the UTF-8 conversion yields nothing, the text becomes
// "<no text>".
Raised take_raised() {
    Ref error = Ref::steal(PyErr_GetRaisedException());
    if (!error) return {};
    Ref text = Ref::steal(PyObject_Str(error.get()));
    Py_ssize_t size = 0;
    const char* utf8 = text ? PyUnicode_AsUTF8AndSize(text.get(), &size) : nullptr;
    return {reinterpret_cast<PyObject*>(Py_TYPE(error.get())), utf8 ? std::string(utf8, size) : "<no text>"};
}

// Pairs a label with a call that sets an exception, plus the exact type and text expected.
struct RaiseCase {
    const char* what;
    std::function<PyObject*()> raise;
    PyObject* type;
    std::string text;
};

// One core error gets different text per reader. The default gives the plain message, Typed
// prefixes "typed wire error:" with a variant form, and Fdmap prefixes "fdmap decode:" and escapes
// quotes. Zvis errors map to OverflowError, KeyError or plain Exception. The "%s" in the last case
// must pass through literally.
TEST(ErrorRoad, EachCoreErrorRaisesItsException) {
    const RaiseCase cases[] = {
        {"wire truncated", [] { return raise(WireError::truncated()); }, PyExc_ValueError, "truncated wire buffer"},
        {"wire too large", [] { return raise(WireError::too_large()); }, PyExc_ValueError,
         "value too large for wire encoding"},
        {"wire invalid", [] { return raise(WireError::invalid("Trailing bytes")); }, PyExc_ValueError,
         "invalid wire data: Trailing bytes"},
        {"typed reader", [] { return raise(WireError::invalid("numarray block length"), WireReader::Typed); },
         PyExc_ValueError, "typed wire error: Invalid(\"numarray block length\")"},
        {"typed reader, too large", [] { return raise(WireError::too_large(), WireReader::Typed); },
         PyExc_ValueError, "typed wire error: TooLarge"},
        {"fdmap reader", [] { return raise(WireError::truncated(), WireReader::Fdmap); }, PyExc_ValueError,
         "fdmap decode: Truncated"},
        {"fdmap reader, quote", [] { return raise(WireError::invalid("a \"q\""), WireReader::Fdmap); },
         PyExc_ValueError, "fdmap decode: Invalid(\"a \\\"q\\\"\")"},
        {"typed item", [] { return raise_typed_item_error("var_array str"); }, PyExc_ValueError,
         "typed wire error: \"var_array str\""},
        {"msgpack", [] { return raise(MsgpackError::ExtraBytes); }, PyExc_ValueError,
         "extra bytes after msgpack value"},
        {"m1", [] { return raise(M1Error::AuthenticationFailed); }, PyExc_ValueError, "m1 AEAD authentication failed"},
        {"user friendly", [] { return raise(UserFriendlyError::invalid_char('#')); }, PyExc_ValueError,
         "invalid userFriendly char '#'"},
        {"zvis out of range", [] { return raise(ZvisError::out_of_range()); }, PyExc_OverflowError,
         "zvisid out of u64 range"},
        {"zvis no range", [] { return raise(ZvisError::no_range(2)); }, PyExc_KeyError, "2"},
        {"zvis unnamed type", [] { return raise(ZvisError::unnamed_type(-1)); }, PyExc_Exception,
         "Unknown object type -1"},
        {"zvis no object id", [] { return raise(ZvisError::no_object_id(2)); }, PyExc_Exception,
         "Object type user has no supported object_id"},
        {"binding's own check", [] { return raise_value_error("payloadSize 50%s"); }, PyExc_ValueError,
         "payloadSize 50%s"},
    };
    for (const RaiseCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each raise returns null, as a C-API function does once it has set an exception.
        EXPECT_EQ(c.raise(), nullptr);
        Raised raised = take_raised();
        EXPECT_EQ(raised.type, c.type);  // exactly the type: Exception itself, not a subclass
        EXPECT_EQ(raised.text, c.text);
    }
}

// KeyError carries the type code as an int, as a dict lookup would.
TEST(ErrorRoad, MissingRangeKeyIsTheTypeCode) {
    // The null result is ignored, and the exception stays pending until it is taken on the next
    // line.
    raise(ZvisError::no_range(2));
    Ref error = Ref::steal(PyErr_GetRaisedException());
    Ref args = Ref::steal(PyObject_GetAttrString(error.get(), "args"));
    ASSERT_TRUE(args && PyTuple_Size(args.get()) == 1);
    // The borrowed item stays alive while args holds the tuple.
    PyObject* key = PyTuple_GetItem(args.get(), 0);
    ASSERT_TRUE(PyLong_Check(key));
    // The key is the int 2, not the string "2", yet str() of it is "2", which matches the text in
    // the previous test.
    EXPECT_EQ(PyLong_AsLong(key), 2);
}

}  // namespace
}  // namespace qzpyobjects::glue
