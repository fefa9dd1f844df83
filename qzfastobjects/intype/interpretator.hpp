#pragma once
// How an ITP body's bytes are to be interpreted: a standard inType code or a custom name.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace qzfastobjects::intype {

class Interpretator {
public:
    // Any code is held: one read from a header or given as a number may lie outside the
    // name table (the ITP writer and reader judge it, not this value).
    static Interpretator standard(std::uint16_t code) { return Interpretator(code); }
    static Interpretator custom(std::string name) { return Interpretator(std::move(name)); }

    bool is_standard() const { return value_.index() == 0; }
    bool is_custom() const { return value_.index() == 1; }
    // Only for a standard / a custom interpretator respectively.
    std::uint16_t code() const { return std::get<0>(value_); }
    const std::string& custom_name() const { return std::get<1>(value_); }

    friend bool operator==(const Interpretator&, const Interpretator&) = default;

private:
    explicit Interpretator(std::uint16_t code) : value_(std::in_place_index<0>, code) {}
    explicit Interpretator(std::string name) : value_(std::in_place_index<1>, std::move(name)) {}

    std::variant<std::uint16_t, std::string> value_;
};

// The interpretator a name stands for: the standard code of a table name from "html" on
// (exact, case-sensitive), else a custom name holding the text ("none", "unknown", "PNG"
// and " png" included). The first takes the text over, the second copies it when needed.
Interpretator interpretator_code_from_name(std::string name);
Interpretator interpretator_code_from_str(std::string_view name);

// A name to show for an interpretator: a custom name unchanged, a standard code 0 to 71
// its table name, any other code "bin".
std::string intype_mime_name(const Interpretator& interpretator);

}  // namespace qzfastobjects::intype
