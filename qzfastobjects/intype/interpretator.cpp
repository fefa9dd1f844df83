/*
 * Maps names to interpretators and back, with both name entry points sharing one lookup so they
 * always agree on which texts become standard codes.
 */
#include "qzfastobjects/intype/interpretator.hpp"

#include <optional>

#include "qzfastobjects/intype/intype_names.hpp"

namespace qzfastobjects::intype {
namespace {

// "none" and "unknown" are in the table but never become a code from a name.
std::optional<std::uint16_t> nameable_code(std::string_view name) {
    const auto code = standard_code_of(name);
    // standard_code_of also finds "none" (0) and "unknown" (1); this check turns them into custom
    // names instead.
    if (code && *code >= kFirstStandardCode) return code;
    return std::nullopt;
}

}  // namespace

Interpretator interpretator_code_from_name(std::string name) {
    // The lookup has finished reading `name` before it is moved into the custom value.
    if (const auto code = nameable_code(name)) return Interpretator::standard(*code);
    return Interpretator::custom(std::move(name));
}

Interpretator interpretator_code_from_str(std::string_view name) {
    if (const auto code = nameable_code(name)) return Interpretator::standard(*code);
    return Interpretator::custom(std::string(name));
}

std::string intype_mime_name(const Interpretator& interpretator) {
    if (interpretator.is_custom()) return interpretator.custom_name();
    return std::string(intype_name(interpretator.code()).value_or("bin"));
}

}  // namespace qzfastobjects::intype
