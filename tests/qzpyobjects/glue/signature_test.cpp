// A signature is the one declaration of a member's parameters: the binder's slot array takes
// its size from it, and the docstring must open with the text signature it makes.

#include <string>
#include <vector>

#include "qzpyobjects/glue/args.hpp"
#include "tests/qzpyobjects/glue/embedded_python.hpp"

namespace qzpyobjects::glue {
namespace {

// A slot array of another size than the signature's does not bind: it does not compile.
template <class Sig, class Slots>
concept BindsFastcall = requires(const Sig& sig, Slots& slots, PyObject* const* args, PyObject* names) {
    bind(sig, args, Py_ssize_t{0}, names, slots);
};
template <class Sig, class Slots>
concept BindsTupleDict = requires(const Sig& sig, Slots& slots, PyObject* tuple, PyObject* dict) {
    bind(sig, tuple, dict, slots);
};
static_assert(BindsFastcall<Signature<2>, Bound<2>> && BindsTupleDict<Signature<2>, Bound<2>>);
static_assert(!BindsFastcall<Signature<2>, Bound<1>> && !BindsTupleDict<Signature<2>, Bound<1>>);
static_assert(!BindsFastcall<Signature<1>, Bound<2>> && !BindsTupleDict<Signature<1>, Bound<2>>);

constexpr CallName kFunction{nullptr, "f", CallKind::Function};
constexpr CallName kMethod{"C", "m", CallKind::Method};
constexpr CallName kStatic{"C", "s", CallKind::StaticMethod};
constexpr CallName kConstructor{"C", "__new__", CallKind::Constructor};

struct DocCase {
    CallName call;
    const char* doc;
    bool matches;
};

TEST(Signature, DocstringMustOpenWithItsTextSignature) {
    // Parameters a and b=None throughout.
    const DocCase cases[] = {
        {kFunction, "f(a, b=None)\n--\n\nprose", true},
        {kMethod, "m($self, a, b=None)\n--\n\n", true},
        {kStatic, "s(a, b=None)\n--\n\n", true},
        {kConstructor, "C(a, b=None)\n--\n\n", true},
        {kFunction, "f(a, b)\n--\n\n", false},             // default missing
        {kFunction, "f(a, b=False)\n--\n\n", false},       // another default
        {kFunction, "f(b, a=None)\n--\n\n", false},        // order
        {kFunction, "f(a)\n--\n\n", false},                // a parameter missing
        {kFunction, "f(a, b=None, c)\n--\n\n", false},     // one too many
        {kFunction, "f(a, b=None)\n\n", false},            // no "--" line
        {kFunction, "g(a, b=None)\n--\n\n", false},        // another name
        {kMethod, "m(a, b=None)\n--\n\n", false},          // a method without $self
        {kStatic, "s($self, a, b=None)\n--\n\n", false},   // a static method with it
        {kConstructor, "__new__(a, b=None)\n--\n\n", false},
    };
    for (const DocCase& c : cases) {
        const Signature<2> sig{c.call, {Param{"a"}, Param{"b", "None"}}, c.doc};
        EXPECT_EQ(detail::doc_has_text_signature(sig), c.matches) << c.doc;
    }
    EXPECT_TRUE(detail::doc_has_text_signature(Signature<0>{kMethod, {}, "m($self)\n--\n\n"}));
    EXPECT_TRUE(detail::doc_has_text_signature(Signature<0>{kFunction, {}, "f()\n--\n\n"}));
    EXPECT_FALSE(detail::doc_has_text_signature(Signature<0>{kMethod, {}, "m()\n--\n\n"}));
}

TEST(Signature, DeclarationsKeepTheirParameters) {
    constexpr auto sig = function("var_array", {"items", "kind", {"layout", "\"seq\""}},
                                  "var_array(items, kind, layout=\"seq\")\n--\n\n");
    static_assert(sig.size == 3);
    static_assert(!sig.params[1].has_default() && sig.params[2].has_default());
    static_assert(!sig.params[2].none_is_absent() && Param("url", "None").none_is_absent());
    EXPECT_EQ(sig.call.display(), "var_array()");
    EXPECT_EQ(constructor("QZRequest", {"method"}, "QZRequest(method)\n--\n\n").call.display(), "QZRequest.__new__()");
    EXPECT_EQ(method("ZVISObject", "toBytes", "toBytes($self)\n--\n\n").call.display(), "ZVISObject.toBytes()");
}

// Binding by the declaration: positional and keyword arguments land in their slots, and an
// explicit None for a parameter whose default is None counts as absent.
TEST(Signature, BindsPositionalKeywordAndNoneAsAbsent) {
    constexpr auto sig = function("f", {"a", {"b", "None"}, {"c", "0"}}, "f(a, b=None, c=0)\n--\n\n");
    Ref one = Ref::steal(PyLong_FromLong(1));
    Ref names = Ref::steal(Py_BuildValue("(s)", "c"));
    PyObject* vector[] = {one.get(), Py_None, one.get()};
    Bound<3> bound;
    ASSERT_TRUE(bind(sig, vector, 2, names.get(), bound));
    EXPECT_EQ(bound[0], one.get());
    EXPECT_EQ(bound[1], nullptr);
    EXPECT_EQ(bound[2], one.get());
}

}  // namespace
}  // namespace qzpyobjects::glue
