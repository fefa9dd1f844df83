#pragma once
// The payload behind a header as its container decoder reads it: zstd undone when the flag
// byte's on bit asks for it, else the bytes as they are.

#include "qzfastobjects/common/bytes.hpp"
#include "qzfastobjects/common/result.hpp"
#include "qzfastobjects/common/shared_bytes.hpp"
#include "qzfastobjects/common/wire_error.hpp"
#include "qzfastobjects/compress/compression_info.hpp"

namespace qzfastobjects::container {

using common::ByteSpan;
using common::Bytes;
using common::Result;
using common::WireError;

// Either a view of the input (stored as is) or the decompressed bytes. Move-only, so the
// view can never point into another object's buffer.
class PayloadBytes {
public:
    static PayloadBytes borrowed(ByteSpan bytes) { return PayloadBytes(bytes); }
    static PayloadBytes owned(common::SharedBytes bytes) { return PayloadBytes(std::move(bytes)); }

    PayloadBytes(PayloadBytes&&) noexcept = default;
    PayloadBytes& operator=(PayloadBytes&&) noexcept = default;
    PayloadBytes(const PayloadBytes&) = delete;
    PayloadBytes& operator=(const PayloadBytes&) = delete;

    ByteSpan bytes() const { return is_owned_ ? owned_.span() : view_; }
    bool is_owned() const { return is_owned_; }
    // The decompressed buffer itself, or a copy of the view.
    common::SharedBytes shared() && { return is_owned_ ? std::move(owned_) : common::SharedBytes::copy_of(view_); }

private:
    explicit PayloadBytes(ByteSpan view) : view_(view) {}
    explicit PayloadBytes(common::SharedBytes owned) : owned_(std::move(owned)), is_owned_(true) {}

    common::SharedBytes owned_;
    bool is_owned_ = false;
    ByteSpan view_;
};

// With on clear the other fields play no part and `stored` comes back unchanged. With on
// set: use_map is "pretrained map decompression not implemented", an alg other than 0
// "unknown compression algorithm code", else decompress_body's result.
Result<PayloadBytes, WireError> read_stored_payload(ByteSpan stored, const compress::CompressionInfo& flags);

}  // namespace qzfastobjects::container
