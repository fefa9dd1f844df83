#pragma once
// The parameters of a function, method or constructor, declared once: the binder's names,
// count and defaults, the messages' NAME and the docstring's text signature all come from
// one `Signature`. Declaring it checks, at compile time, that the docstring begins with the
// text signature those parameters make. Every parameter of this module is
// positional-or-keyword.
//
//   constexpr auto decrypt = glue::function("m1_fast_decrypt", {"enc", "key"},
//                                           "m1_fast_decrypt(enc, key)\n--\n\n...");
//   PyObject* m1_fast_decrypt(PyObject*, const glue::Args<decrypt>& args) {
//       ByteSpan enc, key;
//       if (!args.convert(enc, key)) return nullptr;   // in order, each failure noted
//       ...

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <type_traits>

#include "qzpyobjects/glue/convert.hpp"
#include "qzpyobjects/glue/python.hpp"

namespace qzpyobjects::glue {

// One parameter as its text signature shows it: the name, and for an optional parameter
// its default as written there ("False", "\"seq\"", "None", "..."). A default of None also
// takes an explicit None as absent.
struct Param {
    const char* name = nullptr;
    const char* default_text = nullptr;

    constexpr Param() = default;
    constexpr Param(const char* name_) : name(name_) {}
    constexpr Param(const char* name_, const char* default_) : name(name_), default_text(default_) {}
    constexpr bool has_default() const { return default_text != nullptr; }
    constexpr bool none_is_absent() const;
};

enum class CallKind : std::uint8_t { Function, Method, StaticMethod, Constructor };

// Who is called, for the binder's messages: "msgpack_decode()", "ZVISObject.objectId()",
// "QZRequest.__new__()".
struct CallName {
    const char* owner;  // the class; nullptr for a module function
    const char* name;   // "__new__" for a constructor
    CallKind kind;

    std::string display() const;
};

template <std::size_t N>
struct Signature {
    CallName call;
    std::array<Param, N> params;
    const char* doc;  // begins with the text signature; checked when the signature is declared

    static constexpr std::size_t size = N;
};

namespace detail {

constexpr bool same_text(const char* a, const char* b) {
    while (*a && *a == *b) ++a, ++b;
    return *a == *b;
}

// Matches `expected` at `at`, advancing it; false on the first difference.
constexpr bool take(const char*& at, const char* expected) {
    while (*expected)
        if (*at++ != *expected++) return false;
    return true;
}

template <std::size_t N>
constexpr bool doc_has_text_signature(const Signature<N>& sig) {
    const char* at = sig.doc;
    if (!take(at, sig.call.kind == CallKind::Constructor ? sig.call.owner : sig.call.name) || !take(at, "("))
        return false;
    bool first = true;
    if (sig.call.kind == CallKind::Method) {
        if (!take(at, "$self")) return false;
        first = false;
    }
    for (const Param& param : sig.params) {
        if (!first && !take(at, ", ")) return false;
        first = false;
        if (!take(at, param.name)) return false;
        if (param.has_default() && (!take(at, "=") || !take(at, param.default_text))) return false;
    }
    return take(at, ")\n--\n\n");
}

// Not constexpr: reaching it while a signature is declared stops the compilation here.
inline void docstring_must_begin_with_the_text_signature_of_its_parameters() {}

template <std::size_t N>
consteval Signature<N> declare(CallName call, const Param (&params)[N], const char* doc) {
    Signature<N> sig{call, {}, doc};
    for (std::size_t i = 0; i < N; ++i) sig.params[i] = params[i];
    if (!doc_has_text_signature(sig)) docstring_must_begin_with_the_text_signature_of_its_parameters();
    return sig;
}

consteval Signature<0> declare(CallName call, const char* doc) {
    Signature<0> sig{call, {}, doc};
    if (!doc_has_text_signature(sig)) docstring_must_begin_with_the_text_signature_of_its_parameters();
    return sig;
}

}  // namespace detail

constexpr bool Param::none_is_absent() const { return default_text && detail::same_text(default_text, "None"); }

// Declarations. The docstring of each begins with its text signature: "name(a, b=0)",
// "name($self, a)" for a method, "Class(a)" for a constructor (the class docstring).
template <std::size_t N>
consteval Signature<N> function(const char* name, const Param (&params)[N], const char* doc) {
    return detail::declare({nullptr, name, CallKind::Function}, params, doc);
}
consteval Signature<0> function(const char* name, const char* doc) {
    return detail::declare({nullptr, name, CallKind::Function}, doc);
}
template <std::size_t N>
consteval Signature<N> method(const char* owner, const char* name, const Param (&params)[N], const char* doc) {
    return detail::declare({owner, name, CallKind::Method}, params, doc);
}
consteval Signature<0> method(const char* owner, const char* name, const char* doc) {
    return detail::declare({owner, name, CallKind::Method}, doc);
}
template <std::size_t N>
consteval Signature<N> static_method(const char* owner, const char* name, const Param (&params)[N],
                                     const char* doc) {
    return detail::declare({owner, name, CallKind::StaticMethod}, params, doc);
}
template <std::size_t N>
consteval Signature<N> constructor(const char* owner, const Param (&params)[N], const char* doc) {
    return detail::declare({owner, "__new__", CallKind::Constructor}, params, doc);
}
consteval Signature<0> constructor(const char* owner, const char* doc) {
    return detail::declare({owner, "__new__", CallKind::Constructor}, doc);
}

// The bound arguments of one call: borrowed references, nullptr for a parameter that got
// nothing (a required one never does once binding succeeded).
template <std::size_t N>
struct Bound {
    std::array<PyObject*, N> slots{};
    PyObject* operator[](std::size_t i) const { return slots[i]; }
};

// The binders proper. False with TypeError set on a binding error. `slots` has one entry per
// parameter.
bool bind_fastcall(const CallName& call, std::span<const Param> params, PyObject* const* args, Py_ssize_t nargs,
                   PyObject* kwnames, std::span<PyObject*> slots);
bool bind_tuple_dict(const CallName& call, std::span<const Param> params, PyObject* args, PyObject* kwargs,
                     std::span<PyObject*> slots);

// The slot array's size comes from the signature's type, so they cannot disagree.
template <std::size_t N>
bool bind(const Signature<N>& sig, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames, Bound<N>& bound) {
    return bind_fastcall(sig.call, sig.params, args, nargs, kwnames, bound.slots);
}
template <std::size_t N>
bool bind(const Signature<N>& sig, PyObject* args, PyObject* kwargs, Bound<N>& bound) {
    return bind_tuple_dict(sig.call, sig.params, args, kwargs, bound.slots);
}

// The arguments of a call to the member declared by `Sig`.
template <const auto& Sig>
class Args : public Bound<std::remove_cvref_t<decltype(Sig)>::size> {
public:
    static constexpr std::size_t size = std::remove_cvref_t<decltype(Sig)>::size;

    // Converts every argument, in parameter order, one output per parameter; an absent
    // optional argument leaves its output (the default) unchanged. Stops at the first
    // failure, which carries the note naming its parameter.
    template <class... T>
    bool convert(T&... outs) const {
        static_assert(sizeof...(T) == size, "one output per parameter");
        std::size_t i = 0;
        return (convert_at(i++, outs) && ...);
    }

    // Converts argument I alone, for members that convert some arguments later (after
    // borrowing their receiver, say) or in their own way.
    template <std::size_t I, class T>
    bool convert_one(T& out) const {
        static_assert(I < size, "no such parameter");
        return convert_at(I, out);
    }

private:
    template <class T>
    bool convert_at(std::size_t i, T& out) const {
        return !this->slots[i] || arg(this->slots[i], Sig.params[i].name, out);
    }
};

}  // namespace qzpyobjects::glue
