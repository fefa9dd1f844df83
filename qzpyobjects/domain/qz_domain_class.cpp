/*
 * Gives QZDomain two static methods, each converting its single domain argument to a string view
 * and returning the core classification as a Python bool. No instance state is involved. The
 * class's value type is NoInstances, and each receiver parameter is ignored.
 */
#include <string_view>

#include "qzfastobjects/domain/classify.hpp"
#include "qzpyobjects/domain/domain_classes.hpp"
#include "qzpyobjects/glue/args.hpp"
#include "qzpyobjects/glue/members.hpp"

namespace qzpyobjects::domain {
namespace {

constexpr auto is_sys_sig = glue::static_method("QZDomain", "isSys", {"domain"},
    "isSys(domain)\n--\n\n"
    "True, если имя оканчивается на «.qz» или «.sys» (в том числе «.qz» само по себе). Слова «qz» и "
    "«sys» без точки системными доменами не считаются. Сравнение побайтовое, с учётом регистра.");

// The first parameter is unnamed, because a static method has no receiver to use.
PyObject* is_sys(PyObject*, const glue::Args<is_sys_sig>& args) {
    std::string_view domain;
    if (!args.convert(domain)) return nullptr;
    return PyBool_FromLong(core::is_sys_domain(domain));
}

constexpr auto is_core_sig = glue::static_method("QZDomain", "isCore", {"domain"},
    "isCore(domain)\n--\n\n"
    "True для «core», «zv», «zvis», «abs» и для любого имени, которое оканчивается точкой и одним "
    "из этих слов. Имя, которое лишь оканчивается таким словом (например «score»), основным доменом "
    "не является. Сравнение побайтовое, с учётом регистра.");

// Same shape as is_sys, forwarding to core::is_core_domain instead.
PyObject* is_core(PyObject*, const glue::Args<is_core_sig>& args) {
    std::string_view domain;
    if (!args.convert(domain)) return nullptr;
    return PyBool_FromLong(core::is_core_domain(domain));
}

PyMethodDef methods[] = {
    glue::method_def<is_sys_sig, is_sys>(),
    glue::method_def<is_core_sig, is_core>(),
    {},
};

}  // namespace

const glue::ClassDescription QZDomainClass::description = {
    "QZDomain", "qzpyobjects.net.domains.QZDomain",
    "Классификация доменных имён: системные домены (isSys) и основные домены (isCore).\n\n"
    "Пространство имён из двух статических методов; экземпляров у класса нет."};

// Adds only the method table, with no constructor slot.
void QZDomainClass::add_slots(std::vector<PyType_Slot>& slots) { slots.push_back(glue::slot::methods(methods)); }

}  // namespace qzpyobjects::domain
