/*
 * Implements CommandValue's status check, text form, wire form and registry lookup on top of its
 * four-kind variant. is_ok, fmt and serializable each switch on kind(). The is_registry_path
 * overloads for std::string and std::string_view spans share one template, so both compare without
 * copying. That template reads the rows of ErrorCodeRegistry through row_matches.
 */
#include "qzfastobjects/tools/command_value.hpp"

#include <algorithm>

#include "qzfastobjects/common/utf8.hpp"
#include "qzfastobjects/tools/error_code_registry.hpp"

namespace qzfastobjects::tools {
namespace {

constexpr std::string_view kOk = "ok";

// Bool and Int match numeric codes only, with true as 1 and false as 0; Str matches text codes
// only; bytes never match any row.
bool row_matches(const ErrorCodeRow& row, const CommandValue& value) {
    const ErrorCode& code = row.code;
    switch (value.kind()) {
        case CommandValue::Kind::Bool:
            return !code.is_text && code.number == (*value.if_bool() ? 1u : 0u);
        case CommandValue::Kind::Int:
            return !code.is_text && code.number == *value.if_int();
        case CommandValue::Kind::Str:
            return code.is_text && code.text == *value.if_str();
        case CommandValue::Kind::Bytes:
            return false;
    }
    return false;
}

// Whether `row_path` begins with every segment of `path` (byte for byte).
template <class Segment>
bool starts_with(std::span<const std::string_view> row_path, std::span<const Segment> path) {
    if (row_path.size() < path.size()) return false;
    return std::equal(path.begin(), path.end(), row_path.begin(),
                      [](const Segment& a, std::string_view b) { return std::string_view(a) == b; });
}

template <class Segment>
bool registry_path_matches(const CommandValue& value, std::span<const Segment> path) {
    const auto rows = ErrorCodeRegistry::rows();
    // The first row naming exactly this path is the answer on its own, even when deeper
    // rows under the same path would match.
    for (const ErrorCodeRow& row : rows) {
        // An exact row returns its own outcome, even false: with rows {"a"} for code 1 and {"a",
        // "b"} for code 2, the value 2 at path {"a"} gives false.
        if (row.segment_count == path.size() && starts_with(row.path(), path)) return row_matches(row, value);
    }
    // Reached only when no row has exactly this path; any deeper row under it that carries the
    // value answers true.
    return std::any_of(rows.begin(), rows.end(), [&](const ErrorCodeRow& row) {
        return row.segment_count > path.size() && starts_with(row.path(), path) && row_matches(row, value);
    });
}

}  // namespace

bool CommandValue::is_ok() const {
    switch (kind()) {
        case Kind::Bool:
            return *if_bool();
        case Kind::Int:
            return *if_int() == 200;
        case Kind::Str: {
            const std::string_view text = *if_str();
            // A bare "200" is not ok, only "200" after a colon: "x:200" is.
            return text == kOk || text.ends_with(":ok") || text.ends_with(":200");
        }
        case Kind::Bytes:
            return !if_bytes()->empty();
    }
    return false;
}

void CommandValue::fmt(std::string& sink) const {
    switch (kind()) {
        case Kind::Bool:
            sink += *if_bool() ? "ok" : "qz:error:false";
            return;
        case Kind::Int:
            // Only 200 reads as "ok"; any other number, such as 404, becomes "qz:error:404".
            if (*if_int() == 200) {
                sink += "ok";
            } else {
                sink += "qz:error:";
                sink += std::to_string(*if_int());
            }
            return;
        case Kind::Str:
            sink += *if_str();
            return;
        case Kind::Bytes:
            common::append_utf8_lossy(sink, *if_bytes());
            return;
    }
}

std::string CommandValue::fmt() const {
    std::string out;
    fmt(out);
    return out;
}

CommandValue CommandValue::serializable() const {
    // Only the exact text "ok" folds; "OK" or "x:ok" stay Str.
    if (const std::string* text = if_str(); text != nullptr && *text == kOk) return from_bool(true);
    return *this;
}

bool CommandValue::is_registry_path(std::span<const std::string_view> path) const {
    return registry_path_matches(*this, path);
}

bool CommandValue::is_registry_path(std::span<const std::string> path) const {
    return registry_path_matches(*this, path);
}

}  // namespace qzfastobjects::tools
