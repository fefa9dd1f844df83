/*
 * Builds DomainMatcherList from a sequence of strings into a core DomainNameSet, and tests whether
 * a domain matches any entry. The constructor converts the whole sequence into owned strings
 * before building the set, so a bad element fails before any entry is added. Each string is then
 * added in sequence order. match_any takes a shared borrow and forwards to
 * core::match_any_compiled.
 */
#include <string>
#include <string_view>
#include <vector>

#include "qzpyobjects/domain/domain_classes.hpp"
#include "qzpyobjects/glue/args.hpp"
#include "qzpyobjects/glue/convert.hpp"
#include "qzpyobjects/glue/members.hpp"

namespace qzpyobjects::domain {
namespace {

using Class = DomainMatcherListClass;

constexpr auto construct = glue::constructor("DomainMatcherList", {"patterns"},
    "DomainMatcherList(patterns)\n--\n\n"
    "Набор точных имён и шаблонов: совпадает ли домен хотя бы с одним из них.\n\n"
    "patterns — последовательность строк (строка сама по себе не подходит). Строка, в которой есть "
    "«*», — шаблон (синтаксис как у DomainMatcher), любая другая — точное имя. Точные имена ищутся по "
    "хешу раньше шаблонов; шаблоны компилируются один раз, при создании объекта, и проверяются в "
    "заданном порядке.");

// Converting into std::vector<std::string> copies every element out of Python first. A conversion
// failure returns nullptr before the set exists.
PyObject* list_new(PyTypeObject* type, const glue::Args<construct>& args) {
    std::vector<std::string> texts;
    if (!args.convert(texts)) return nullptr;
    core::DomainNameSet set;
    // The strings are added in the order the sequence gave them.
    for (const std::string& text : texts) set.add(text);
    return Class::wrap_of_type(type, std::move(set));
}

constexpr auto match_any_sig = glue::method("DomainMatcherList", "match_any", {"domain"},
    "match_any($self, domain)\n--\n\n"
    "True, если домен равен одному из точных имён или совпадает с одним из шаблонов. Точные имена "
    "сравниваются без ограничения длины; с доменом длиннее 8192 байт не совпадает ни один шаблон.");

// A shared borrow is enough because the set is only read. If the borrow or the domain conversion
// fails, nullptr is returned.
PyObject* match_any(PyObject* self, const glue::Args<match_any_sig>& args) {
    auto set = Class::borrow_shared(self);
    std::string_view domain;
    if (!set || !args.convert(domain)) return nullptr;
    return PyBool_FromLong(core::match_any_compiled(*set, domain));
}

PyMethodDef methods[] = {
    glue::method_def<match_any_sig, match_any>(),
    {},
};

}  // namespace

const glue::ClassDescription DomainMatcherListClass::description = {
    "DomainMatcherList", "qzpyobjects.net.tools.DomainMatcherList", construct.doc};

// Adds both the constructor slot and the method table.
void DomainMatcherListClass::add_slots(std::vector<PyType_Slot>& slots) {
    slots.insert(slots.end(), {
        glue::slot::constructor<construct, list_new>(),
        glue::slot::methods(methods),
    });
}

}  // namespace qzpyobjects::domain
