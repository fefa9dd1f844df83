#pragma once
// The typed value of one URL query parameter, read from the text after "=" the way a Python
// literal reads: keywords, integers with Python's prefixes and underscores, floats, quoted
// texts, and container displays kept as text for Python to evaluate itself.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace qzfastobjects::url {

class ParamValue {
public:
    // The tag numbers are the order of the kinds.
    enum class Kind : std::uint8_t { None = 0, Bool = 1, Int = 2, Float = 3, Str = 4, Literal = 5 };
    struct LiteralText {
        std::string text;
        friend bool operator==(const LiteralText&, const LiteralText&) = default;
    };
    // Alternative index == Kind value.
    using Storage = std::variant<std::monostate, bool, std::int64_t, double, std::string, LiteralText>;

    ParamValue() = default;  // the None value
    static ParamValue none() { return {}; }
    static ParamValue from_bool(bool value) { return ParamValue(std::in_place_index<1>, value); }
    static ParamValue from_int(std::int64_t value) { return ParamValue(std::in_place_index<2>, value); }
    static ParamValue from_float(double value) { return ParamValue(std::in_place_index<3>, value); }
    static ParamValue from_str(std::string text) { return ParamValue(std::in_place_index<4>, std::move(text)); }
    // Text that Python reads back with ast.literal_eval: a container display, or an integer
    // too wide for 64 bits.
    static ParamValue from_literal(std::string text) {
        return ParamValue(std::in_place_index<5>, LiteralText{std::move(text)});
    }

    Kind kind() const { return static_cast<Kind>(storage_.index()); }
    const Storage& storage() const { return storage_; }
    const bool* if_bool() const { return std::get_if<1>(&storage_); }
    const std::int64_t* if_int() const { return std::get_if<2>(&storage_); }
    const double* if_float() const { return std::get_if<3>(&storage_); }
    const std::string* if_str() const { return std::get_if<4>(&storage_); }
    const std::string* if_literal() const {
        const LiteralText* literal = std::get_if<5>(&storage_);
        return literal ? &literal->text : nullptr;
    }

    // Appends what the URL text form writes after the key: nothing for None, else "=" and the
    // value (texts unquoted and unescaped, floats as Python's repr).
    void write_assignment(std::string& out) const;

    // Floats compare as numbers (0.0 equals -0.0, NaN equals nothing).
    friend bool operator==(const ParamValue&, const ParamValue&) = default;

private:
    template <std::size_t I, class... A>
    explicit ParamValue(std::in_place_index_t<I> index, A&&... args) : storage_(index, std::forward<A>(args)...) {}

    Storage storage_;
};

// Reads the text after "=" (possibly empty). Never fails: what is no keyword, number or
// literal display is a Str.
ParamValue parse_param_value(std::string_view value);

}  // namespace qzfastobjects::url
