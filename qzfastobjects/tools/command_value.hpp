#pragma once
// The command a response carries: the status it reports, as a boolean, an unsigned integer,
// a text or a byte string. The kinds keep the tag order of the response frame's command kind.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "qzfastobjects/common/bytes.hpp"

namespace qzfastobjects::tools {

class CommandValue {
public:
    enum class Kind : std::uint8_t { Bool = 0, Int = 1, Str = 2, Bytes = 3 };
    // Alternative index == Kind value.
    using Storage = std::variant<bool, std::uint64_t, std::string, common::Bytes>;

    // Bool false, the first kind; every real command is built through one of the makers.
    CommandValue() = default;
    static CommandValue from_bool(bool value) { return CommandValue(std::in_place_index<0>, value); }
    static CommandValue from_int(std::uint64_t value) { return CommandValue(std::in_place_index<1>, value); }
    // `text` is expected to be UTF-8; it is kept byte for byte.
    static CommandValue from_str(std::string text) { return CommandValue(std::in_place_index<2>, std::move(text)); }
    static CommandValue from_bytes(common::Bytes bytes) { return CommandValue(std::in_place_index<3>, std::move(bytes)); }

    Kind kind() const { return static_cast<Kind>(storage_.index()); }
    const Storage& storage() const { return storage_; }
    // The held value when it is of that kind, else null.
    const bool* if_bool() const { return std::get_if<0>(&storage_); }
    const std::uint64_t* if_int() const { return std::get_if<1>(&storage_); }
    const std::string* if_str() const { return std::get_if<2>(&storage_); }
    const common::Bytes* if_bytes() const { return std::get_if<3>(&storage_); }

    // Whether the command reports success: Bool true, Int 200, a text "ok" or ending in ":ok"
    // or ":200", or non-empty bytes.
    bool is_ok() const;

    // Text form: "ok" for Bool true and Int 200, "qz:error:false", "qz:error:<n>", the text
    // itself, or the bytes read as UTF-8 with U+FFFD for every ill-formed part.
    std::string fmt() const;
    void fmt(std::string& sink) const;  // appends the text form

    // The value sent on the wire: the text "ok" (exactly) folds into Bool true; everything
    // else is an equal copy.
    CommandValue serializable() const;

    // Whether the command belongs to the registry entry named by `path` (see ErrorCodeRegistry).
    // A row with exactly this path decides alone; otherwise any deeper row under the path
    // that carries this code answers true. Never fails: unknown paths give false.
    bool is_registry_path(std::span<const std::string_view> path) const;
    bool is_registry_path(std::span<const std::string> path) const;
    bool is_registry_path(const std::vector<std::string>& path) const {
        return is_registry_path(std::span<const std::string>(path));
    }

    friend bool operator==(const CommandValue&, const CommandValue&) = default;

private:
    template <std::size_t I, class T>
    CommandValue(std::in_place_index_t<I> kind, T&& value) : storage_(kind, std::forward<T>(value)) {}

    Storage storage_;
};

}  // namespace qzfastobjects::tools
