#pragma once
// The decode loop's builders that keep nothing: CheckBuilder, for the decoder's verdict on a
// document alone, and EncoderFormBuilder, which also tells whether the document is byte for
// byte what the encoder writes. A reader that builds values of its own can run an
// EncoderFormBuilder beside its builder, in the same pass.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "qzfastobjects/common/bytes.hpp"
#include "qzfastobjects/serialization/decode_loop.hpp"
#include "qzfastobjects/serialization/encoder.hpp"
#include "qzfastobjects/serialization/ext_code.hpp"
#include "qzfastobjects/serialization/timestamp_form.hpp"
#include "qzfastobjects/serialization/wire_forms.hpp"

namespace qzfastobjects::serialization {

class CheckBuilder {
public:
    struct Item {};
    struct Open {};

    bool ext_as_bin() const { return true; }
    bool nil(Item&) const { return true; }
    bool boolean(Item&, bool) const { return true; }
    bool int64(Item&, std::int64_t) const { return true; }
    bool uint64(Item&, std::uint64_t) const { return true; }
    bool real(Item&, double) const { return true; }
    bool timestamp(Item&, const Timestamp&) const { return true; }
    bool str(Item&, const std::uint8_t*, std::size_t) const { return true; }
    bool bin(Item&, const std::uint8_t*, std::size_t) const { return true; }
    bool ext(Item&, std::uint8_t, const std::uint8_t*, std::size_t) const { return true; }
    bool big_int(Item&, const std::uint8_t*, std::size_t) const { return true; }
    bool u256(Item&, const std::uint8_t*) const { return true; }
    bool empty_array(Item&) const { return true; }
    bool empty_map(Item&) const { return true; }
    bool open_array(Item&, std::size_t, std::size_t, Open&) const { return true; }
    bool open_map(Item&, std::size_t, std::size_t, Open&) const { return true; }
    bool open_box(Item&, Open&) const { return true; }
    Item* slot(Open&, SlotRole) { return &nothing_; }
    bool filled(Open&, SlotRole) const { return true; }
    bool close(Open&) const { return true; }

private:
    Item nothing_;
};

// The loop hands the items over in input order, so a cursor follows where the encoder's
// bytes for the next item would start. The first item the encoder would write otherwise (a
// wider header or number, float 32, a byte-string extension code, a timestamp in a larger
// or unnormalised form, a container deeper than the encoder goes) settles the answer: the
// rest is only checked.
//
// Each marker spells a value one way, so an item whose first byte is the one the encoder
// would write for the value it holds is byte for byte what the encoder writes: only that
// byte is compared. Timestamps are the exception, their nanoseconds being normalised when
// read, and are compared whole.
class EncoderFormBuilder : public CheckBuilder {
public:
    explicit EncoderFormBuilder(common::ByteSpan input) : input_(input) {}
    bool encoder_form() const { return same_; }

    // Byte-string extension codes are to be seen, since the encoder writes them as bin.
    bool ext_as_bin() const { return false; }
    bool nil(Item&) { return led_by([](std::uint8_t* p) { return wire::put_nil(p); }); }
    bool boolean(Item&, bool v) { return led_by([v](std::uint8_t* p) { return wire::put_bool(p, v); }); }
    bool int64(Item&, std::int64_t v) { return led_by([v](std::uint8_t* p) { return wire::put_int(p, v); }); }
    bool uint64(Item&, std::uint64_t v) { return led_by([v](std::uint8_t* p) { return wire::put_uint(p, v); }); }
    bool real(Item&, double v) { return led_by([v](std::uint8_t* p) { return wire::put_float(p, v); }); }
    bool timestamp(Item&, const Timestamp& ts);
    bool str(Item&, const std::uint8_t* p, std::size_t n) { return sized(wire::kStrForms, p, n); }
    bool bin(Item&, const std::uint8_t* p, std::size_t n) { return sized(wire::kBinForms, p, n); }
    bool ext(Item&, std::uint8_t code, const std::uint8_t* p, std::size_t n) {
        if (ext_code::is_opaque_bytes(code)) return differs();
        return extension(code, p, n);
    }
    bool big_int(Item&, const std::uint8_t* p, std::size_t n) { return extension(ext_code::kBigInt, p, n); }
    bool u256(Item&, const std::uint8_t* p) {
        return led_by([](std::uint8_t* out) { return wire::put_u256_header(out); }, p, 32);
    }
    bool empty_array(Item&) { return container(wire::kArrayForms, 0); }
    bool empty_map(Item&) { return container(wire::kMapForms, 0); }
    bool open_array(Item&, std::size_t count, std::size_t, Open&) { return opened(wire::kArrayForms, count); }
    bool open_map(Item&, std::size_t count, std::size_t, Open&) { return opened(wire::kMapForms, count); }
    bool open_box(Item&, Open&);
    bool close(Open&) {
        --depth_;
        return true;
    }

private:
    // The encoder writes what `put` writes and then, for an item with a body, the `n` bytes
    // at `body`, which must follow at once.
    template <class Put>
    bool led_by(Put put, const std::uint8_t* body = nullptr, std::size_t n = 0) {
        if (!same_) return true;
        std::uint8_t form[kMaxTimestampSize];
        const auto size = static_cast<std::size_t>(put(form) - form);
        const std::uint8_t* at = input_.data() + cursor_;
        if (*at != form[0] || (body != nullptr && body != at + size)) return differs();
        cursor_ += size + n;
        return true;
    }
    bool sized(const wire::LengthForms& forms, const std::uint8_t* body, std::size_t n) {
        const auto length = static_cast<std::uint32_t>(n);
        return led_by([&forms, length](std::uint8_t* p) { return wire::put_length(p, forms, length); }, body, n);
    }
    bool extension(std::uint8_t code, const std::uint8_t* body, std::size_t n) {
        const auto length = static_cast<std::uint32_t>(n);
        return led_by([code, length](std::uint8_t* p) { return wire::put_ext_header(p, code, length); }, body, n);
    }
    // A container's header; one at the encoder's depth limit is refused by it.
    bool container(const wire::LengthForms& forms, std::size_t count) {
        if (depth_ >= kMaxEncodeDepth) return differs();
        const auto n = static_cast<std::uint32_t>(count);
        return led_by([&forms, n](std::uint8_t* p) { return wire::put_length(p, forms, n); });
    }
    bool opened(const wire::LengthForms& forms, std::size_t count) {
        container(forms, count);
        ++depth_;
        return true;
    }
    bool differs() {
        same_ = false;
        return true;
    }

    common::ByteSpan input_;  // while same_, the item handed over starts at cursor_
    bool same_ = true;
    std::size_t cursor_ = 0;
    std::size_t depth_ = 0;  // containers open around the next item
};

// The decoder leaves nanoseconds below a second, as the encoder needs them.
inline bool EncoderFormBuilder::timestamp(Item&, const Timestamp& ts) {
    if (!same_) return true;
    std::uint8_t form[kMaxTimestampSize];
    const auto size = static_cast<std::size_t>(put_timestamp(form, ts) - form);
    if (input_.size() - cursor_ < size || std::memcmp(input_.data() + cursor_, form, size) != 0) return differs();
    cursor_ += size;
    return true;
}

// The box's header is at the cursor, read by the loop already; when its inner value turns
// out as the encoder writes it, its length is the one the encoder would give.
inline bool EncoderFormBuilder::open_box(Item&, Open&) {
    if (same_ && depth_ >= kMaxEncodeDepth) differs();
    if (same_) {
        const std::uint8_t* at = input_.data() + cursor_;
        const auto length = static_cast<std::uint32_t>(wire::read_ext_length(at, wire::ext_header_length(*at)));
        led_by([length](std::uint8_t* p) { return wire::put_ext_header(p, ext_code::kBoxed, length); });
    }
    ++depth_;
    return true;
}

}  // namespace qzfastobjects::serialization
