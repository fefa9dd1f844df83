#pragma once
// The read position the header decoders (frames, containers) walk with. Every read either
// takes all the bytes it needs from what is left or fails with Truncated, so a decoder
// cannot step past its input whatever lengths the header declares, and a header-first
// caller can wait for more bytes. Lengths are compared against what is left, never added
// to the position first, so no end position can overflow. A decoder stops at the first
// failed read; where the position stands after one is not part of the contract.

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "qzfastobjects/common/bytes.hpp"
#include "qzfastobjects/common/quic_varint.hpp"
#include "qzfastobjects/common/result.hpp"
#include "qzfastobjects/common/utf8.hpp"
#include "qzfastobjects/common/wire_error.hpp"

namespace qzfastobjects::common {

// The reason of a header text that is not UTF-8.
inline constexpr std::string_view kInvalidUtf8 = "invalid utf-8";

class ByteCursor {
public:
    explicit ByteCursor(ByteSpan bytes) : bytes_(bytes) {}

    std::size_t position() const { return position_; }

    Result<std::uint8_t, WireError> byte() {
        if (position_ == bytes_.size()) return Unexpected(WireError::truncated());
        return bytes_[position_++];
    }

    Result<ByteSpan, WireError> take(std::uint64_t length) {
        if (length > bytes_.size() - position_) return Unexpected(WireError::truncated());
        const ByteSpan taken = bytes_.subspan(position_, static_cast<std::size_t>(length));
        position_ += taken.size();
        return taken;
    }

    // A text of `length` bytes. Checked only once it is whole: a text cut short is a
    // shortage, not a fault.
    Result<std::string_view, WireError> text(std::uint64_t length) {
        const ByteSpan taken = QZ_TRY(take(length));
        if (!is_valid_utf8(taken)) return Unexpected(WireError::invalid(kInvalidUtf8));
        return as_text(taken);
    }

    // A big-endian number of `width` bytes (1 to 8).
    Result<std::uint64_t, WireError> big_endian(unsigned width) {
        assert(width >= 1 && width <= 8);  // wider would shift past 64 bits
        const ByteSpan taken = QZ_TRY(take(width));
        return get_be(taken.data(), width);
    }

    // A variable-length integer read by `read` (read_quic_varint, or a reader of another
    // form with the same shape: the value and its length, or none when the bytes end first).
    template <class Reader>
    Result<std::uint64_t, WireError> varint(Reader read) {
        const auto field = read(bytes_.subspan(position_));
        if (!field) return Unexpected(WireError::truncated());
        position_ += field->length;
        return field->value;
    }

    Result<std::uint64_t, WireError> quic_varint() { return varint(read_quic_varint); }

    // A QuicVarint length and that many bytes after it.
    Result<ByteSpan, WireError> quic_len_bytes() { return take(QZ_TRY(quic_varint())); }
    Result<std::string_view, WireError> quic_len_text() { return text(QZ_TRY(quic_varint())); }

private:
    ByteSpan bytes_;
    std::size_t position_ = 0;
};

}  // namespace qzfastobjects::common
