#pragma once
// The one MessagePack grammar behind decode_value and decode_value_view. What a decoded
// item becomes is left to a builder policy (owned Value or borrowed ValueView); the loop,
// limits and error codes are shared.
//
// Nesting lives on an explicit stack of open frames, so hostile depth costs heap, never
// call stack. A builder provides:
//   types Item, ItemArray, ItemMap; bool ext_as_bin() const;
//   str / bin (out, p, n), ext (out, code, p, n), big_int (out, p, n), u256 (out, p);
//   static Item* open_box(Item& out): makes `out` a box and returns its inner slot.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "qzfastobjects/serialization/big_endian.hpp"
#include "qzfastobjects/serialization/decoder.hpp"
#include "qzfastobjects/serialization/ext_code.hpp"
#include "qzfastobjects/serialization/timestamp_form.hpp"
#include "qzfastobjects/common/utf8.hpp"
#include "qzfastobjects/serialization/wire_forms.hpp"

namespace qzfastobjects::serialization {

template <class Builder>
class DecodeLoop {
public:
    using Item = typename Builder::Item;
    using ItemArray = typename Builder::ItemArray;
    using ItemMap = typename Builder::ItemMap;

    DecodeLoop(const std::uint8_t* bytes, std::size_t length, std::size_t pos, bool raw_str, Builder builder)
        : bytes_(bytes), length_(length), pos_(pos), raw_str_(raw_str), builder_(builder) {}

    // Decodes one value; position() tells where it stopped, also on failure.
    Result<Item, MsgpackError> run();
    std::size_t position() const { return pos_; }

private:
    // An open container. Its vector already sits in the parent's slot and items are decoded
    // straight into its slots, so nothing is moved when it closes.
    enum class FrameKind : std::uint8_t { Array, Map, Boxed };
    struct Frame {
        FrameKind kind;
        std::size_t left;     // slots not yet handed out: items, or keys and values
        std::size_t box_end;  // where a boxed payload must end
        union {
            ItemArray* items;
            ItemMap* pairs;
            Item* inner;
        };
    };
    enum class Step : std::uint8_t { Item, Opened, Failed };

    Step read_item(Item& out);
    Step read_marker(std::uint8_t marker, Item& out);
    Step read_sized(std::uint8_t marker, unsigned width, Item& out);
    template <class T, class Raw>
    Step read_int(Item& out);
    Step read_uint64(Item& out);
    Step read_float(unsigned width, Item& out);
    Step read_str(std::size_t length, Item& out);
    Step read_ext(std::size_t length, Item& out);
    Step read_ext_payload(std::uint8_t type, const std::uint8_t* payload, std::size_t length, Item& out);
    Step open_array(std::size_t count, Item& out);
    Step open_map(std::size_t count, Item& out);
    Step open_box(std::size_t length, Item& out);
    void push_frame(const Frame& frame, std::size_t slots);
    bool stack_full() const { return stack_.size() >= kMaxOpenContainers; }
    Item* next_slot(Frame& frame);
    bool close_filled_frames();
    Step fail(MsgpackError error) {
        error_ = error;
        return Step::Failed;
    }
    bool has(std::size_t n) const { return length_ - pos_ >= n; }
    // Reads a big-endian field of `width` bytes; false when it runs past the input.
    bool read_be(unsigned width, std::uint64_t& value);
    // Preallocation for a new container: no more than the cap, and no more than the input
    // left could fill once the slots already owed to the open frames take their byte each
    // (a map pair takes two). So all reservations together stay within the input's size.
    std::size_t prealloc(std::size_t count, std::size_t min_item_bytes) const {
        const std::size_t left = length_ - pos_;
        const std::size_t budget = left > unstarted_ ? left - unstarted_ : 0;
        return std::min({count, kMaxPreallocSlots, budget / min_item_bytes});
    }

    const std::uint8_t* bytes_;
    std::size_t length_;
    std::size_t pos_;
    bool raw_str_;
    Builder builder_;
    MsgpackError error_ = MsgpackError::Truncated;
    std::vector<Frame> stack_;
    std::size_t unstarted_ = 0;  // slots the open frames still owe, none of whose bytes are read
};

template <class Builder>
Result<typename Builder::Item, MsgpackError> DecodeLoop<Builder>::run() {
    Item result;
    Item* slot = &result;
    for (;;) {
        if (pos_ >= length_) return Unexpected(MsgpackError::Truncated);
        const Step step = read_item(*slot);
        if (step == Step::Failed) return Unexpected(error_);
        if (step == Step::Item && !close_filled_frames()) return Unexpected(error_);
        if (stack_.empty()) return Result<Item, MsgpackError>(std::move(result));
        slot = next_slot(stack_.back());
    }
}

// After an item is complete: closes every frame that has no slot left. A boxed frame closes
// only when its inner value ended exactly where the payload does.
template <class Builder>
bool DecodeLoop<Builder>::close_filled_frames() {
    while (!stack_.empty() && stack_.back().left == 0) {
        if (stack_.back().kind == FrameKind::Boxed && pos_ != stack_.back().box_end) {
            error_ = MsgpackError::InvalidValue;
            return false;
        }
        stack_.pop_back();
    }
    return true;
}

// The slot the next item decodes into. The frame's vector cannot reallocate while a child
// container lives in its last slot: it grows only when that child is complete.
template <class Builder>
typename Builder::Item* DecodeLoop<Builder>::next_slot(Frame& frame) {
    --frame.left;
    --unstarted_;
    switch (frame.kind) {
        case FrameKind::Array: return &frame.items->emplace_back();
        case FrameKind::Map:
            if (frame.left % 2 == 1) return &frame.pairs->emplace_back().first;  // a key
            return &frame.pairs->back().second;
        default: return frame.inner;
    }
}

template <class Builder>
void DecodeLoop<Builder>::push_frame(const Frame& frame, std::size_t slots) {
    stack_.push_back(frame);
    unstarted_ += slots;
}

template <class Builder>
typename DecodeLoop<Builder>::Step DecodeLoop<Builder>::open_array(std::size_t count, Item& out) {
    if (count == 0) {
        out.template emplace<ItemArray>();
        return Step::Item;
    }
    if (stack_full()) return fail(MsgpackError::RecursionLimit);
    ItemArray& items = out.template emplace<ItemArray>();
    items.reserve(prealloc(count, 1));
    Frame frame{FrameKind::Array, count, 0, {}};
    frame.items = &items;
    push_frame(frame, count);
    return Step::Opened;
}

template <class Builder>
typename DecodeLoop<Builder>::Step DecodeLoop<Builder>::open_map(std::size_t count, Item& out) {
    if (count == 0) {
        out.template emplace<ItemMap>();
        return Step::Item;
    }
    if (stack_full()) return fail(MsgpackError::RecursionLimit);
    ItemMap& pairs = out.template emplace<ItemMap>();
    pairs.reserve(prealloc(count, 2));
    Frame frame{FrameKind::Map, 2 * count, 0, {}};
    frame.pairs = &pairs;
    push_frame(frame, 2 * count);
    return Step::Opened;
}

// A boxed payload (type 37) is not skipped: its inner value is decoded in place under a
// frame that checks it ends exactly where the payload does.
template <class Builder>
typename DecodeLoop<Builder>::Step DecodeLoop<Builder>::open_box(std::size_t length, Item& out) {
    if (stack_full()) return fail(MsgpackError::RecursionLimit);
    Frame frame{FrameKind::Boxed, 1, pos_ + length, {}};
    frame.inner = Builder::open_box(out);
    push_frame(frame, 1);
    return Step::Opened;
}

template <class Builder>
bool DecodeLoop<Builder>::read_be(unsigned width, std::uint64_t& value) {
    if (!has(width)) return false;
    const std::uint8_t* p = bytes_ + pos_;
    switch (width) {
        case 1: value = *p; break;
        case 2: value = be::load16(p); break;
        case 4: value = be::load32(p); break;
        default: value = be::load64(p); break;
    }
    pos_ += width;
    return true;
}

template <class Builder>
typename DecodeLoop<Builder>::Step DecodeLoop<Builder>::read_str(std::size_t length, Item& out) {
    if (!has(length)) return fail(MsgpackError::Truncated);
    const std::uint8_t* text = bytes_ + pos_;
    if (raw_str_) {
        builder_.bin(out, text, length);
    } else {
        if (!common::is_valid_utf8(common::ByteSpan(text, length))) return fail(MsgpackError::InvalidUtf8);
        builder_.str(out, text, length);
    }
    pos_ += length;
    return Step::Item;
}

template <class Builder>
typename DecodeLoop<Builder>::Step DecodeLoop<Builder>::read_ext(std::size_t length, Item& out) {
    if (!has(1)) return fail(MsgpackError::Truncated);
    const std::uint8_t type = bytes_[pos_++];
    if (!has(length)) return fail(MsgpackError::Truncated);
    if (type == ext_code::kBoxed) return open_box(length, out);
    const std::uint8_t* payload = bytes_ + pos_;
    pos_ += length;
    return read_ext_payload(type, payload, length, out);
}

template <class Builder>
typename DecodeLoop<Builder>::Step DecodeLoop<Builder>::read_ext_payload(std::uint8_t type,
                                                                          const std::uint8_t* payload,
                                                                          std::size_t length, Item& out) {
    if (type == kTimestampType) {
        const std::optional<Timestamp> ts = read_timestamp(payload, length);
        if (!ts) return fail(MsgpackError::InvalidTimestamp);
        out.template emplace<Timestamp>(*ts);
    } else if (type > 127) {
        return fail(MsgpackError::ExtCodeRange);
    } else if (type == ext_code::kU256) {
        if (length != 32) return fail(MsgpackError::InvalidValue);
        builder_.u256(out, payload);
    } else if (type == ext_code::kBigInt) {
        builder_.big_int(out, payload, length);
    } else if (builder_.ext_as_bin() && ext_code::is_opaque_bytes(type)) {
        builder_.bin(out, payload, length);
    } else {
        builder_.ext(out, type, payload, length);
    }
    return Step::Item;
}

template <class Builder>
template <class T, class Raw>
typename DecodeLoop<Builder>::Step DecodeLoop<Builder>::read_int(Item& out) {
    std::uint64_t raw;
    if (!read_be(sizeof(Raw), raw)) return fail(MsgpackError::Truncated);
    out.template emplace<std::int64_t>(static_cast<T>(static_cast<Raw>(raw)));
    return Step::Item;
}

template <class Builder>
typename DecodeLoop<Builder>::Step DecodeLoop<Builder>::read_float(unsigned width, Item& out) {
    std::uint64_t raw;
    if (!read_be(width, raw)) return fail(MsgpackError::Truncated);
    const double value = width == 4 ? static_cast<double>(std::bit_cast<float>(static_cast<std::uint32_t>(raw)))
                                    : std::bit_cast<double>(raw);
    out.template emplace<double>(value);
    return Step::Item;
}

// Unsigned 64-bit values below 2^63 are Int: UInt is kept for what Int cannot hold.
template <class Builder>
typename DecodeLoop<Builder>::Step DecodeLoop<Builder>::read_uint64(Item& out) {
    std::uint64_t raw;
    if (!read_be(8, raw)) return fail(MsgpackError::Truncated);
    if (raw >> 63 == 0) out.template emplace<std::int64_t>(static_cast<std::int64_t>(raw));
    else out.template emplace<UInt>(UInt{raw});
    return Step::Item;
}

// Markers with a length or count field of `width` bytes before their body.
template <class Builder>
typename DecodeLoop<Builder>::Step DecodeLoop<Builder>::read_sized(std::uint8_t marker, unsigned width,
                                                                    Item& out) {
    namespace mk = wire::marker;
    std::uint64_t n;
    if (!read_be(width, n)) return fail(MsgpackError::Truncated);
    const auto size = static_cast<std::size_t>(n);
    switch (marker) {
        case mk::kBin8: case mk::kBin16: case mk::kBin32:
            if (!has(size)) return fail(MsgpackError::Truncated);
            builder_.bin(out, bytes_ + pos_, size);
            pos_ += size;
            return Step::Item;
        case mk::kExt8: case mk::kExt16: case mk::kExt32: return read_ext(size, out);
        case mk::kStr8: case mk::kStr16: case mk::kStr32: return read_str(size, out);
        case mk::kArray16: case mk::kArray32: return open_array(size, out);
        default: return open_map(size, out);
    }
}

template <class Builder>
typename DecodeLoop<Builder>::Step DecodeLoop<Builder>::read_marker(std::uint8_t m, Item& out) {
    namespace mk = wire::marker;
    switch (m) {
        case mk::kNil: out.template emplace<Nil>(); return Step::Item;
        case mk::kReserved: return fail(MsgpackError::ReservedMarker);
        case mk::kFalse: out.template emplace<bool>(false); return Step::Item;
        case mk::kTrue: out.template emplace<bool>(true); return Step::Item;
        case mk::kBin8: case mk::kExt8: case mk::kStr8: return read_sized(m, 1, out);
        case mk::kBin16: case mk::kExt16: case mk::kStr16: case mk::kArray16: case mk::kMap16:
            return read_sized(m, 2, out);
        case mk::kBin32: case mk::kExt32: case mk::kStr32: case mk::kArray32: case mk::kMap32:
            return read_sized(m, 4, out);
        case mk::kFloat32: return read_float(4, out);
        case mk::kFloat64: return read_float(8, out);
        case mk::kUInt8: return read_int<std::int64_t, std::uint8_t>(out);
        case mk::kUInt16: return read_int<std::int64_t, std::uint16_t>(out);
        case mk::kUInt32: return read_int<std::int64_t, std::uint32_t>(out);
        case mk::kUInt64: return read_uint64(out);
        case mk::kInt8: return read_int<std::int8_t, std::uint8_t>(out);
        case mk::kInt16: return read_int<std::int16_t, std::uint16_t>(out);
        case mk::kInt32: return read_int<std::int32_t, std::uint32_t>(out);
        case mk::kInt64: return read_int<std::int64_t, std::uint64_t>(out);
        default: return read_ext(std::size_t{1} << (m - mk::kFixExt1), out);  // fixext 1..16
    }
}

// One marker: the fix forms inline, the rest by table.
template <class Builder>
typename DecodeLoop<Builder>::Step DecodeLoop<Builder>::read_item(Item& out) {
    const std::uint8_t m = bytes_[pos_++];
    if (m < 0x80) {
        out.template emplace<std::int64_t>(m);
        return Step::Item;
    }
    if (m >= wire::marker::kNegFixIntMin) {
        out.template emplace<std::int64_t>(static_cast<std::int8_t>(m));
        return Step::Item;
    }
    if (m < 0x90) return open_map(m & 0x0F, out);
    if (m < 0xA0) return open_array(m & 0x0F, out);
    if (m < 0xC0) return read_str(m & 0x1F, out);
    return read_marker(m, out);
}

}  // namespace qzfastobjects::serialization
