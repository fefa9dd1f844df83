/*
 * Exposes the core DomainMatcher and DomainPattern to Python as DomainMatcher and
 * CompiledDomainPattern, each method converting its arguments and forwarding to the core value
 * held in the instance. match and compile take an exclusive borrow of the matcher because they go
 * through its cache (match_cached, cache_compile). match_compiled takes only a shared borrow and
 * reads the pattern held by its CompiledDomainPattern argument. compile wraps a new
 * CompiledDomainPattern on every call, and that object then matches with no borrow of any matcher.
 */
#include <string_view>

#include "qzpyobjects/domain/domain_classes.hpp"
#include "qzpyobjects/glue/args.hpp"
#include "qzpyobjects/glue/convert.hpp"
#include "qzpyobjects/glue/members.hpp"

namespace qzpyobjects::domain {

// Used by args.convert for the `compiled` parameter. A non-CompiledDomainPattern object gets the
// downcast error naming the class, and out.pattern stays null. Otherwise out.pattern points into
// the argument object's own value, so it is valid only while that object lives, which covers the
// call.
bool convert(PyObject* object, CompiledArg& out) {
    if (!CompiledDomainPatternClass::check(object)) {
        glue::set_downcast_error(object, "CompiledDomainPattern");
        return false;
    }
    out.pattern = &CompiledDomainPatternClass::value(object);
    return true;
}

namespace {

// DomainMatcher.

using Matcher = DomainMatcherClass;

// construct.doc is also the class docstring, through DomainMatcherClass::description below. The
// constructor has no parameters.
constexpr auto construct = glue::constructor("DomainMatcher",
    "DomainMatcher()\n--\n\n"
    "Сопоставление доменных имён с шаблонами, с кэшем скомпилированных шаблонов.\n\n"
    "Синтаксис шаблона: «*» — один или больше символов, среди которых нет «.», «@» и «~»; «**» — "
    "любая последовательность символов, в том числе пустая; любой другой символ совпадает только "
    "сам с собой, с учётом регистра. Шаблон сопоставляется с доменом целиком, по символам Unicode. "
    "Шаблон, который начинается с «@», совпадает только с доменами, начинающимися с «@»; прочие "
    "шаблоны, кроме «**», с такими доменами не совпадают. Домен длиннее 8192 байт не совпадает ни "
    "с одним шаблоном.\n\n"
    "Кэш ничего не вытесняет: каждый новый текст шаблона остаётся в нём, пока жив объект.");

// Every new object starts with a default core matcher, and so with its own empty cache.
PyObject* matcher_new(PyTypeObject* type, const glue::Args<construct>&) {
    return Matcher::wrap_of_type(type, core::DomainMatcher{});
}

constexpr auto match_sig = glue::method("DomainMatcher", "match", {"pattern", "domain"},
    "match($self, pattern, domain)\n--\n\n"
    "Совпадает ли домен с шаблоном. Шаблон компилируется в кэш при первом использовании.");

// The exclusive borrow is taken before the arguments are converted, because match_cached may add
// to the cache. If the borrow or a conversion fails, nullptr is returned.
PyObject* match(PyObject* self, const glue::Args<match_sig>& args) {
    auto matcher = Matcher::borrow_exclusive(self);
    std::string_view pattern, domain;
    if (!matcher || !args.convert(pattern, domain)) return nullptr;
    return PyBool_FromLong(matcher->match_cached(pattern, domain));
}

constexpr auto compile_sig = glue::method("DomainMatcher", "compile", {"pattern"},
    "compile($self, pattern)\n--\n\n"
    "Компилирует шаблон и возвращает новый объект CompiledDomainPattern при каждом вызове; "
    "шаблон, которого ещё нет в кэше, попадает и в кэш.");

// Exclusive for the same reason as match: a pattern not yet cached is inserted.
PyObject* compile(PyObject* self, const glue::Args<compile_sig>& args) {
    auto matcher = Matcher::borrow_exclusive(self);
    std::string_view pattern;
    if (!matcher || !args.convert(pattern)) return nullptr;
    return CompiledDomainPatternClass::wrap(matcher->cache_compile(pattern));  // a copy of its own
}

constexpr auto match_compiled_sig = glue::method("DomainMatcher", "match_compiled", {"compiled", "s"},
    "match_compiled($self, compiled, s)\n--\n\n"
    "Совпадает ли строка s со скомпилированным шаблоном compiled (CompiledDomainPattern). Кэш не "
    "используется.");

// A shared borrow is enough here, because the matcher is only checked and never used. The match
// goes through compiled.pattern alone.
PyObject* match_compiled(PyObject* self, const glue::Args<match_compiled_sig>& args) {
    auto matcher = Matcher::borrow_shared(self);
    CompiledArg compiled;
    std::string_view text;
    if (!matcher || !args.convert(compiled, text)) return nullptr;
    return PyBool_FromLong(compiled.pattern->matches(text));
}

// The empty entry ends the table, as CPython requires of method tables.
PyMethodDef matcher_methods[] = {
    glue::method_def<match_sig, match>(),
    glue::method_def<compile_sig, compile>(),
    glue::method_def<match_compiled_sig, match_compiled>(),
    {},
};

// CompiledDomainPattern.

constexpr auto compiled_match_sig = glue::method("CompiledDomainPattern", "match", {"s"},
    "match($self, s)\n--\n\n"
    "Совпадает ли строка s с шаблоном целиком. Возвращает bool, а не объект совпадения.");

// No borrow is taken. The value is read directly, since the class never changes its pattern after
// creation.
PyObject* compiled_match(PyObject* self, const glue::Args<compiled_match_sig>& args) {
    std::string_view text;
    if (!args.convert(text)) return nullptr;
    return PyBool_FromLong(CompiledDomainPatternClass::value(self).matches(text));
}

PyMethodDef compiled_methods[] = {
    glue::method_def<compiled_match_sig, compiled_match>(),
    {},
};

}  // namespace

const glue::ClassDescription DomainMatcherClass::description = {
    "DomainMatcher", "qzpyobjects.net.tools.DomainMatcher", construct.doc};

// Adds both a constructor slot and the method table.
void DomainMatcherClass::add_slots(std::vector<PyType_Slot>& slots) {
    slots.insert(slots.end(), {
        glue::slot::constructor<construct, matcher_new>(),
        glue::slot::methods(matcher_methods),
    });
}

const glue::ClassDescription CompiledDomainPatternClass::description = {
    "CompiledDomainPattern", "qzpyobjects.net.tools.CompiledDomainPattern",
    "Скомпилированный доменный шаблон. Создаётся методом DomainMatcher.compile и после создания не "
    "меняется."};

// Only methods are added, with no constructor slot, unlike DomainMatcher.
void CompiledDomainPatternClass::add_slots(std::vector<PyType_Slot>& slots) {
    slots.push_back(glue::slot::methods(compiled_methods));
}

}  // namespace qzpyobjects::domain
