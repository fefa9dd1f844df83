#pragma once
// The read position both header decoders walk with. Every read either takes all the bytes
// it needs from what is left or fails with Truncated, so a decoder cannot step past its
// input whatever lengths the header declares; lengths are compared against what is left,
// never added to the position first, so no end position can overflow.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "qzfastobjects/common/bytes.hpp"
#include "qzfastobjects/common/utf8.hpp"
#include "qzfastobjects/frame/frame_messages.hpp"
#include "qzfastobjects/frame/frame_varint.hpp"

namespace qzfastobjects::frame {

class HeaderCursor {
public:
    explicit HeaderCursor(common::ByteSpan bytes) : bytes_(bytes) {}

    std::size_t position() const { return position_; }

    Result<std::uint8_t, WireError> byte() {
        if (position_ == bytes_.size()) return Unexpected(WireError::truncated());
        return bytes_[position_++];
    }

    Result<common::ByteSpan, WireError> take(std::uint64_t length) {
        if (length > bytes_.size() - position_) return Unexpected(WireError::truncated());
        const common::ByteSpan taken = bytes_.subspan(position_, static_cast<std::size_t>(length));
        position_ += taken.size();
        return taken;
    }

    // A text of `length` bytes, which must be UTF-8.
    Result<std::string_view, WireError> text(std::uint64_t length) {
        const common::ByteSpan taken = QZ_TRY(take(length));
        if (!common::is_valid_utf8(taken)) return Unexpected(WireError::invalid(kInvalidUtf8));
        return common::as_text(taken);
    }

    // A big-endian number of `width` bytes (1 to 8).
    Result<std::uint64_t, WireError> big_endian(unsigned width) {
        const common::ByteSpan taken = QZ_TRY(take(width));
        return common::get_be(taken.data(), width);
    }

    Result<std::uint64_t, WireError> frame_varint() {
        const FrameVarint read = QZ_TRY(read_frame_varint(bytes_.subspan(position_)));
        position_ += read.length;
        return read.value;
    }

private:
    common::ByteSpan bytes_;
    std::size_t position_ = 0;
};

}  // namespace qzfastobjects::frame
