#pragma once
// The decode loop's builder that keeps nothing (CheckBuilder, for the decoder's verdict on a
// document alone) and the one pass that reads a received value: FormTee runs any builder with
// the encoder's form compared beside it, item by item, so that the reader learns in the same
// pass whether the bytes are the encoder's, another spelling of the value, or no value at all.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "qzfastobjects/common/bytes.hpp"
#include "qzfastobjects/serialization/decode_loop.hpp"
#include "qzfastobjects/serialization/encoder.hpp"
#include "qzfastobjects/serialization/read_verdict.hpp"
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

// Whether a document is byte for byte what the encoder writes, told item by item as the loop
// hands the items over in input order: a cursor follows where the encoder's bytes for the
// next item would start. The first item the encoder would write otherwise (a wider header or
// number, float 32, a byte-string extension code, a timestamp in a larger or unnormalised
// form, a container deeper than the encoder goes) settles the answer: the rest is only read.
//
// Each marker spells a value one way, so an item whose first byte is the one the encoder
// would write for the value it holds is byte for byte what the encoder writes: only that
// byte is compared. Timestamps are the exception, their nanoseconds being normalised when
// read, and are compared whole.
//
// It is no builder: only FormTee drives it, one call per builder call, so that a call the
// loop gains cannot pass it by.
class EncoderFormCheck {
public:
    explicit EncoderFormCheck(common::ByteSpan input) : input_(input) {}
    bool encoder_form() const { return same_; }

    void nil() { led_by([](std::uint8_t* p) { return wire::put_nil(p); }); }
    void boolean(bool v) { led_by([v](std::uint8_t* p) { return wire::put_bool(p, v); }); }
    void int64(std::int64_t v) { led_by([v](std::uint8_t* p) { return wire::put_int(p, v); }); }
    void uint64(std::uint64_t v) { led_by([v](std::uint8_t* p) { return wire::put_uint(p, v); }); }
    void real(double v) { led_by([v](std::uint8_t* p) { return wire::put_float(p, v); }); }
    void timestamp(const Timestamp& ts);
    void str(const std::uint8_t* p, std::size_t n) { sized(wire::kStrForms, p, n); }
    void bin(const std::uint8_t* p, std::size_t n) { sized(wire::kBinForms, p, n); }
    // The encoder writes the byte-string extension codes as bin.
    void ext(std::uint8_t code, const std::uint8_t* p, std::size_t n) {
        if (ext_code::is_opaque_bytes(code)) differs();
        else extension(code, p, n);
    }
    void big_int(const std::uint8_t* p, std::size_t n) { extension(ext_code::kBigInt, p, n); }
    void u256(const std::uint8_t* p) { led_by([](std::uint8_t* out) { return wire::put_u256_header(out); }, p, 32); }
    void empty_array() { container(wire::kArrayForms, 0); }
    void empty_map() { container(wire::kMapForms, 0); }
    void open_array(std::size_t count) { opened(wire::kArrayForms, count); }
    void open_map(std::size_t count) { opened(wire::kMapForms, count); }
    void open_box();
    void close() { --depth_; }

private:
    // The encoder writes what `put` writes and then, for an item with a body, the `n` bytes
    // at `body`, which must follow at once.
    template <class Put>
    void led_by(Put put, const std::uint8_t* body = nullptr, std::size_t n = 0) {
        if (!same_) return;
        std::uint8_t form[kMaxTimestampSize];
        const auto size = static_cast<std::size_t>(put(form) - form);
        const std::uint8_t* at = input_.data() + cursor_;
        if (*at != form[0] || (body != nullptr && body != at + size)) return differs();
        cursor_ += size + n;
    }
    void sized(const wire::LengthForms& forms, const std::uint8_t* body, std::size_t n) {
        const auto length = static_cast<std::uint32_t>(n);
        led_by([&forms, length](std::uint8_t* p) { return wire::put_length(p, forms, length); }, body, n);
    }
    void extension(std::uint8_t code, const std::uint8_t* body, std::size_t n) {
        const auto length = static_cast<std::uint32_t>(n);
        led_by([code, length](std::uint8_t* p) { return wire::put_ext_header(p, code, length); }, body, n);
    }
    // A container's header; one at the encoder's depth limit is refused by it.
    void container(const wire::LengthForms& forms, std::size_t count) {
        if (depth_ >= kMaxEncodeDepth) return differs();
        const auto n = static_cast<std::uint32_t>(count);
        led_by([&forms, n](std::uint8_t* p) { return wire::put_length(p, forms, n); });
    }
    void opened(const wire::LengthForms& forms, std::size_t count) {
        container(forms, count);
        ++depth_;
    }
    void differs() { same_ = false; }

    common::ByteSpan input_;  // while same_, the item handed over starts at cursor_
    bool same_ = true;
    std::size_t cursor_ = 0;
    std::size_t depth_ = 0;  // containers open around the next item
};

// The decoder leaves nanoseconds below a second, as the encoder needs them.
inline void EncoderFormCheck::timestamp(const Timestamp& ts) {
    if (!same_) return;
    std::uint8_t form[kMaxTimestampSize];
    const auto size = static_cast<std::size_t>(put_timestamp(form, ts) - form);
    if (input_.size() - cursor_ < size || std::memcmp(input_.data() + cursor_, form, size) != 0) return differs();
    cursor_ += size;
}

// The box's header is at the cursor, read by the loop already; when its inner value turns
// out as the encoder writes it, its length is the one the encoder would give.
inline void EncoderFormCheck::open_box() {
    if (same_ && depth_ >= kMaxEncodeDepth) differs();
    if (same_) {
        const std::uint8_t* at = input_.data() + cursor_;
        const auto length = static_cast<std::uint32_t>(wire::read_ext_length(at, wire::ext_header_length(*at)));
        led_by([length](std::uint8_t* p) { return wire::put_ext_header(p, ext_code::kBoxed, length); });
    }
    ++depth_;
}

// `Inner` (the builder of what the reader wants: nothing, Python objects) with the encoder's
// form checked beside it. Every call of the loop is forwarded here by name to both, and the
// tee is no subclass of either: a call the loop gains fails to compile here until the form
// check has its part of it too. The check runs before the builder, whose refusal stops the
// loop (the verdict is then Failed whatever the check saw).
template <class Inner>
class FormTee {
public:
    using Item = typename Inner::Item;
    using Open = typename Inner::Open;
    static constexpr bool kChecksUtf8 = ChecksUtf8<Inner>;

    template <class... InnerArgs>
    explicit FormTee(common::ByteSpan input, InnerArgs&&... inner_args)
        : form_(input), inner_(std::forward<InnerArgs>(inner_args)...) {}
    bool encoder_form() const { return form_.encoder_form(); }
    const Inner& inner() const { return inner_; }

    // The byte-string extension codes are to be seen, since the encoder writes them as bin;
    // the builder still gets them as it asks.
    bool ext_as_bin() const { return false; }
    bool nil(Item& out) { return form_.nil(), inner_.nil(out); }
    bool boolean(Item& out, bool v) { return form_.boolean(v), inner_.boolean(out, v); }
    bool int64(Item& out, std::int64_t v) { return form_.int64(v), inner_.int64(out, v); }
    bool uint64(Item& out, std::uint64_t v) { return form_.uint64(v), inner_.uint64(out, v); }
    bool real(Item& out, double v) { return form_.real(v), inner_.real(out, v); }
    bool timestamp(Item& out, const Timestamp& ts) { return form_.timestamp(ts), inner_.timestamp(out, ts); }
    bool str(Item& out, const std::uint8_t* p, std::size_t n) { return form_.str(p, n), inner_.str(out, p, n); }
    TextBuilt checked_str(Item& out, const std::uint8_t* p, std::size_t n)
        requires ChecksUtf8<Inner>
    {
        form_.str(p, n);
        return inner_.checked_str(out, p, n);
    }
    bool bin(Item& out, const std::uint8_t* p, std::size_t n) { return form_.bin(p, n), inner_.bin(out, p, n); }
    bool ext(Item& out, std::uint8_t code, const std::uint8_t* p, std::size_t n) {
        form_.ext(code, p, n);
        if (inner_.ext_as_bin() && ext_code::is_opaque_bytes(code)) return inner_.bin(out, p, n);
        return inner_.ext(out, code, p, n);
    }
    bool big_int(Item& out, const std::uint8_t* p, std::size_t n) {
        return form_.big_int(p, n), inner_.big_int(out, p, n);
    }
    bool u256(Item& out, const std::uint8_t* p) { return form_.u256(p), inner_.u256(out, p); }
    bool empty_array(Item& out) { return form_.empty_array(), inner_.empty_array(out); }
    bool empty_map(Item& out) { return form_.empty_map(), inner_.empty_map(out); }
    bool open_array(Item& out, std::size_t count, std::size_t room, Open& open) {
        return form_.open_array(count), inner_.open_array(out, count, room, open);
    }
    bool open_map(Item& out, std::size_t count, std::size_t room, Open& open) {
        return form_.open_map(count), inner_.open_map(out, count, room, open);
    }
    bool open_box(Item& out, Open& open) { return form_.open_box(), inner_.open_box(out, open); }
    Item* slot(Open& open, SlotRole role) { return inner_.slot(open, role); }
    bool filled(Open& open, SlotRole role) { return inner_.filled(open, role); }
    bool close(Open& open) { return form_.close(), inner_.close(open); }

private:
    EncoderFormCheck form_;
    Inner inner_;
};

// One pass of FormTee<Inner> over a whole document: what the builder made, and the verdict.
template <class Inner>
struct TeeRead {
    Result<typename Inner::Item, MsgpackError> item;
    ReadVerdict verdict;
    bool stopped_by_builder;  // the failure came from the builder, not from the input
};

// Reads `input` as exactly one value (text as text), the builder made from `inner_args`: a
// value that does not reach the end of the input is ExtraBytes, as decode_value_exact says.
template <class Inner, class... InnerArgs>
TeeRead<Inner> read_telling_form(common::ByteSpan input, InnerArgs&&... inner_args) {
    DecodeLoop<FormTee<Inner>> loop(input.data(), input.size(), 0, false, input,
                                    std::forward<InnerArgs>(inner_args)...);
    TeeRead<Inner> read{loop.run(), ReadVerdict::Failed, loop.stopped_by_builder()};
    if (read.item && loop.position() != input.size()) read.item = Unexpected(MsgpackError::ExtraBytes);
    if (read.item)
        read.verdict = loop.builder().encoder_form() ? ReadVerdict::EncoderForm : ReadVerdict::OtherSpelling;
    return read;
}

}  // namespace qzfastobjects::serialization
