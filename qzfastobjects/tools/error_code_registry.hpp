#pragma once
// The constant table of named error codes that a response command is tested against by a
// path of names (CommandValue::is_registry_path). Rows keep their fixed order: lookups take
// the first row that fits, and several codes appear under more than one path.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace qzfastobjects::tools {

inline constexpr std::size_t kMaxErrorPathSegments = 5;

// A row's code: a text "qz:<family>:<detail>", or a number. Only the "ok" row has a number
// (1, standing for the boolean true), so only Bool and Int commands can ever match it.
struct ErrorCode {
    bool is_text = false;
    std::string_view text;
    std::uint64_t number = 0;
};

struct ErrorCodeRow {
    std::array<std::string_view, kMaxErrorPathSegments> segments{};
    std::size_t segment_count = 0;
    ErrorCode code;

    constexpr std::span<const std::string_view> path() const { return {segments.data(), segment_count}; }
};

class ErrorCodeRegistry {
public:
    static constexpr std::size_t kRowCount = 93;

    // All rows in table order.
    static std::span<const ErrorCodeRow> rows();
};

}  // namespace qzfastobjects::tools
