#pragma once
// What a body puts on the wire: nothing, bytes it already holds (lent, not copied), or
// bytes newly encoded.

#include <variant>

#include "qzfastobjects/common/bytes.hpp"

namespace qzfastobjects::body {

class WireBytes {
public:
    static WireBytes none() { return WireBytes(std::monostate{}); }
    // Lent bytes stay valid as long as the body that lent them is neither changed nor dropped.
    static WireBytes lent(common::ByteSpan bytes) { return WireBytes(bytes); }
    static WireBytes encoded(common::Bytes bytes) { return WireBytes(std::move(bytes)); }

    bool has_body() const { return !std::holds_alternative<std::monostate>(bytes_); }
    bool is_lent() const { return std::holds_alternative<common::ByteSpan>(bytes_); }

    // The bytes; empty for none.
    common::ByteSpan bytes() const {
        if (const auto* lent = std::get_if<common::ByteSpan>(&bytes_)) return *lent;
        if (const auto* owned = std::get_if<common::Bytes>(&bytes_)) return *owned;
        return {};
    }

    // Owned bytes: moved out when encoded, copied when lent, empty for none.
    common::Bytes take() && {
        if (auto* owned = std::get_if<common::Bytes>(&bytes_)) return std::move(*owned);
        const common::ByteSpan view = bytes();
        return common::Bytes(view.begin(), view.end());
    }

private:
    template <class T>
    explicit WireBytes(T bytes) : bytes_(std::move(bytes)) {}

    std::variant<std::monostate, common::ByteSpan, common::Bytes> bytes_;
};

}  // namespace qzfastobjects::body
