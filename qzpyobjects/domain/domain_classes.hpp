#pragma once
// The domain classes: QZDomain (classification tests), DomainMatcher with its compile cache,
// CompiledDomainPattern, DomainMatcherList and DomainMatcherDict. The matching itself is the
// core's (qzfastobjects/domain); these classes convert arguments and hold core values.

#include "qzfastobjects/domain/domain_matcher.hpp"
#include "qzfastobjects/domain/domain_pattern.hpp"
#include "qzfastobjects/domain/domain_sets.hpp"
#include "qzpyobjects/glue/class_glue.hpp"
#include "qzpyobjects/glue/python.hpp"

namespace qzpyobjects::domain {

namespace core = qzfastobjects::domain;

// QZDomain has static methods only and no instances.
struct NoInstances {};

struct QZDomainClass : glue::NativeClass<QZDomainClass, NoInstances> {
    static const glue::ClassDescription description;
    static void add_slots(std::vector<PyType_Slot>& slots);
};

// Immutable: read without a borrow.
struct CompiledDomainPatternClass : glue::NativeClass<CompiledDomainPatternClass, core::DomainPattern> {
    static const glue::ClassDescription description;
    static void add_slots(std::vector<PyType_Slot>& slots);
};

struct DomainMatcherClass : glue::NativeClass<DomainMatcherClass, core::DomainMatcher> {
    static const glue::ClassDescription description;
    static void add_slots(std::vector<PyType_Slot>& slots);
};

struct DomainMatcherListClass : glue::NativeClass<DomainMatcherListClass, core::DomainNameSet> {
    static const glue::ClassDescription description;
    static void add_slots(std::vector<PyType_Slot>& slots);
};

struct DomainMatcherDictClass : glue::NativeClass<DomainMatcherDictClass, core::DomainValueMap> {
    static const glue::ClassDescription description;
    static void add_slots(std::vector<PyType_Slot>& slots);
};

// The `compiled` argument of DomainMatcher.match_compiled, found by glue::arg through
// argument-dependent lookup: an instance of CompiledDomainPattern, else the type-mismatch
// TypeError naming it.
struct CompiledArg {
    const core::DomainPattern* pattern = nullptr;  // lives as long as the argument object
};
bool convert(PyObject* object, CompiledArg& out);

}  // namespace qzpyobjects::domain
