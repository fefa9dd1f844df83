/*
 * Classifies domain names by suffix against the label tables, testing each label in order and
 * stopping at the first hit.
 */
#include "qzfastobjects/domain/classify.hpp"

#include "qzfastobjects/domain/domain_tables.hpp"

namespace qzfastobjects::domain {
namespace {

// Whether `domain` ends with "." followed by `label`.
bool ends_with_label(std::string_view domain, std::string_view label) {
    // The size test leaves room for the dot. With label "x", "a.x" checks index 1 and passes,
    // while "x" alone fails the size test.
    return domain.size() > label.size() && domain.ends_with(label) && domain[domain.size() - label.size() - 1] == '.';
}

}  // namespace

bool is_sys_domain(std::string_view domain) {
    for (std::string_view label : kSysDomains)
        if (ends_with_label(domain, label)) return true;
    return false;
}

bool is_core_domain(std::string_view domain) {
    for (std::string_view label : kCoreDomains)
        if (domain == label || ends_with_label(domain, label)) return true;
    return false;
}

}  // namespace qzfastobjects::domain
