#pragma once
// The one MessagePack grammar. Every decoder of the system is this loop with a builder
// policy: owned Value and borrowed ValueView (decoder.cpp, decoder_view.cpp), checking only
// (check_value.cpp), and the binding's Python objects. The loop owns the grammar, the limits
// and the error codes; a builder decides only what a decoded item becomes.
//
// Nesting lives on an explicit stack of open frames, so hostile depth costs heap, never
// call stack. A builder provides:
//   Item: what one slot holds; Open: the builder's part of an open container's frame
//     (movable; a frame may move while it is open);
//   bool ext_as_bin() const;
//   leaves, each writing `out`: nil, boolean, int64, uint64, real, timestamp (out, v);
//     str / bin (out, p, n); ext (out, code, p, n); big_int (out, p, n); u256 (out, p);
//     empty_array / empty_map (out);
//   containers: open_array / open_map (out, count, room, Open&), where `room` is how many
//     items the rest of the input could still hold (a bound for preallocation);
//     open_box (out, Open&);
//     Item* slot(Open&, SlotRole): where the container's next item is decoded;
//     filled(Open&, SlotRole): that item is complete;
//     close(Open&): the container is complete, and is the item of the slot it was opened in.
// Every leaf, open_*, filled and close returns false only when the builder itself failed (for
// Python objects: an exception is set). The loop then stops at once, and
// stopped_by_builder() tells such a stop from a MessagePack error.
// A builder whose own text making checks UTF-8 anyway (Python's decoder does) may say so
// with `static constexpr bool kChecksUtf8 = true` and a `checked_str` returning TextBuilt;
// the text is then checked once, not twice. Its verdict must be the loop's.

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

// What the next item of an open container becomes: an array element, a map key or value,
// or the inner value of a boxed extension (type 37).
enum class SlotRole : std::uint8_t { Element = 0, Key = 1, Value = 2, Inner = 3 };

// What a builder that checks UTF-8 itself made of one text.
enum class TextBuilt : std::uint8_t { Made, NotUtf8, Failed };

template <class Builder>
concept ChecksUtf8 = Builder::kChecksUtf8;

template <class Builder>
class DecodeLoop {
public:
    using Item = typename Builder::Item;
    using Open = typename Builder::Open;

    template <class... BuilderArgs>
    DecodeLoop(const std::uint8_t* bytes, std::size_t length, std::size_t pos, bool raw_str,
               BuilderArgs&&... builder_args)
        : bytes_(bytes), length_(length), pos_(pos), raw_str_(raw_str),
          builder_(std::forward<BuilderArgs>(builder_args)...) {}

    // Decodes one value; position() tells where it stopped, also on failure.
    Result<Item, MsgpackError> run();
    std::size_t position() const { return pos_; }
    // The failure of run() came from the builder, not from the input.
    bool stopped_by_builder() const { return stopped_by_builder_; }
    const Builder& builder() const { return builder_; }

private:
    enum class FrameKind : std::uint8_t { Array, Map, Boxed };
    struct Frame {
        Frame(FrameKind kind_, SlotRole role_, std::uint8_t toggle_, std::size_t left_, std::size_t box_end_)
            : kind(kind_), role(role_), toggle(toggle_), left(left_), box_end(box_end_), open() {}
        FrameKind kind;
        SlotRole role;        // of every slot (a map: of its values)
        std::uint8_t toggle;  // turns a map's value role into the key role; 0 for the others
        std::size_t left;     // slots not yet handed out: items, or keys and values
        std::size_t box_end;  // where a boxed payload must end
        Open open;
    };
    enum class Step : std::uint8_t { Item, Opened, Failed, Unread };

    // Every step is inlined into run() and takes run()'s position by reference, so the
    // position lives in a register rather than in memory that every builder call clobbers.
    [[gnu::always_inline]] inline Step read_item(std::size_t& pos, Item& out);
    [[gnu::always_inline]] inline Step read_marker(std::size_t& pos, std::uint8_t marker, Item& out);
    [[gnu::always_inline]] inline Step read_sized(std::size_t& pos, std::uint8_t marker, unsigned width,
                                                  Item& out);
    template <class T, class Raw>
    [[gnu::always_inline]] inline Step read_int(std::size_t& pos, Item& out);
    [[gnu::always_inline]] inline Step read_uint64(std::size_t& pos, Item& out);
    [[gnu::always_inline]] inline Step read_float(std::size_t& pos, unsigned width, Item& out);
    [[gnu::always_inline]] inline Step read_str(std::size_t& pos, std::size_t length, Item& out);
    [[gnu::always_inline]] inline Step read_ext(std::size_t& pos, std::size_t length, Item& out);
    [[gnu::always_inline]] inline Step read_ext_payload(std::uint8_t type, const std::uint8_t* payload,
                                                        std::size_t length, Item& out);
    [[gnu::always_inline]] inline Step open_array(std::size_t& pos, std::size_t count, Item& out);
    [[gnu::always_inline]] inline Step open_map(std::size_t& pos, std::size_t count, Item& out);
    [[gnu::always_inline]] inline Step open_box(std::size_t& pos, std::size_t length, Item& out);
    // A frame is built in place on the stack rather than moved there;
    // drop_frame undoes a push whose builder refused to open.
    [[gnu::always_inline]] inline Open& push_frame(FrameKind kind, SlotRole role, std::uint8_t toggle,
                                                   std::size_t left, std::size_t box_end);
    void drop_frame();
    bool stack_full() const { return stack_.size() >= kMaxOpenContainers; }
    [[gnu::always_inline]] inline Item* next_slot(Frame& frame);
    // Hand out the next slot of a map or an array. Most keys are short texts and most
    // values and elements open nothing: such items are read at once, sparing each a turn of
    // run(), until one that needs run() comes (its slot is handed out) or the container is
    // whole (nullptr, the container still open). nullptr and `failed` when decoding failed.
    [[gnu::always_inline]] inline Item* next_key(std::size_t& pos, Frame& frame, bool& failed);
    [[gnu::always_inline]] inline Item* next_element(std::size_t& pos, Frame& frame, bool& failed);
    // The commonest items that open nothing; Unread (nothing consumed) for any other marker.
    [[gnu::always_inline]] inline Step read_leaf(std::size_t& pos, Item& out);
    // A leaf read into `out` and handed to the frame in `role`: Item, Unread, or Failed
    // with `failed` set.
    [[gnu::always_inline]] inline Step take_leaf(std::size_t& pos, Frame& frame, SlotRole role, Item& out,
                                                 bool& failed);
    // The innermost container is whole: it closes, and is the item of its parent's slot.
    Item* close_whole(std::size_t& pos, Frame*& top, bool& failed);
    [[gnu::always_inline]] inline Item* first_slot(std::size_t& pos, Frame*& top, bool& failed);
    // The item in the slot last handed out is complete: the frames take it; the slot for
    // the next item, or nullptr when the value is whole or decoding failed.
    // `top` is the innermost open frame (nullptr when none), kept by run() in a register.
    [[gnu::always_inline]] inline Item* complete_item(std::size_t& pos, Frame*& top, bool& failed);
    Step fail(MsgpackError error) {
        error_ = error;
        return Step::Failed;
    }
    // The builder's answer for one item: complete, or a stop.
    Step built(bool ok) {
        if (ok) return Step::Item;
        stopped_by_builder_ = true;
        return Step::Failed;
    }
    // The role of the slot last handed out: a map's keys take the odd counts of slots left.
    // Computed, not stored, so that an item costs no write to its frame beyond the count.
    static SlotRole role_of(const Frame& frame) {
        const auto odd = static_cast<std::uint8_t>(-static_cast<std::uint8_t>(frame.left & 1));
        return static_cast<SlotRole>(static_cast<std::uint8_t>(frame.role) ^ (frame.toggle & odd));
    }
    bool has(std::size_t pos, std::size_t n) const { return length_ - pos >= n; }
    // Reads a big-endian field of `width` bytes; false when it runs past the input.
    [[gnu::always_inline]] inline bool read_be(std::size_t& pos, unsigned width, std::uint64_t& value);
    // How many items of at least `min_item_bytes` the input left could still hold once the
    // slots already owed to the open frames take their byte each. A builder preallocates
    // no more than that, so all reservations together stay within the input's size.
    std::size_t room(std::size_t pos, std::size_t min_item_bytes) const {
        const std::size_t left = length_ - pos;
        const std::size_t owed = owed_below_top_ + (stack_.empty() ? 0 : stack_.back().left);
        const std::size_t budget = left > owed ? left - owed : 0;
        return budget / min_item_bytes;
    }

    const std::uint8_t* bytes_;
    std::size_t length_;
    std::size_t pos_;  // where run() stopped; while it runs, the position is its local
    bool raw_str_;
    bool stopped_by_builder_ = false;
    Builder builder_;
    MsgpackError error_ = MsgpackError::Truncated;
    std::vector<Frame> stack_;
    // Slots the open frames below the innermost still owe, none of whose bytes are read. It
    // changes only when frames open and close: an item costs no bookkeeping here.
    std::size_t owed_below_top_ = 0;
};

template <class Builder>
Result<typename Builder::Item, MsgpackError> DecodeLoop<Builder>::run() {
    // The position is a local that every step takes by reference, all inlined: it stays in
    // a register across the builder's calls instead of costing a store and a load per item.
    std::size_t pos = pos_;
    Item result{};
    Item* slot = &result;
    Frame* top = nullptr;
    for (;;) {
        if (pos >= length_) {
            pos_ = pos;
            return Unexpected(MsgpackError::Truncated);
        }
        const Step step = read_item(pos, *slot);
        bool failed = step == Step::Failed;
        if (step == Step::Opened) {
            top = &stack_.back();
            slot = first_slot(pos, top, failed);
        } else if (!failed) {
            slot = complete_item(pos, top, failed);
        }
        if (failed || !slot) {
            pos_ = pos;
            if (failed) return Unexpected(error_);
            return Result<Item, MsgpackError>(std::move(result));
        }
    }
}

// A container just opened: its first slot, unless its items were all read at once.
template <class Builder>
typename Builder::Item* DecodeLoop<Builder>::first_slot(std::size_t& pos, Frame*& top, bool& failed) {
    Item* slot = nullptr;
    if (top->kind == FrameKind::Map) slot = next_key(pos, *top, failed);
    else if (top->kind == FrameKind::Array) slot = next_element(pos, *top, failed);
    else slot = next_slot(*top);
    return failed || slot ? slot : close_whole(pos, top, failed);
}

// The innermost frame takes the item; every frame that has no slot left closes and is
// complete in turn. A boxed frame closes only when its inner value ended exactly where the
// payload does. Each kind of frame names its roles itself, so the builder's calls for an
// item are resolved when they are inlined rather than chosen per item.
template <class Builder>
typename Builder::Item* DecodeLoop<Builder>::complete_item(std::size_t& pos, Frame*& top, bool& failed) {
    while (top) {
        Frame& frame = *top;
        bool ok;
        if (frame.kind == FrameKind::Map) {
            // Keys are handed out at odd counts left: after a key, its value's slot follows.
            if (frame.left & 1) {
                if (!builder_.filled(frame.open, SlotRole::Key)) [[unlikely]] break;
                --frame.left;
                return builder_.slot(frame.open, SlotRole::Value);
            }
            ok = builder_.filled(frame.open, SlotRole::Value);
            if (ok && frame.left != 0) [[likely]] {
                Item* next = next_key(pos, frame, failed);
                if (next || failed) return next;
            }
        } else if (frame.kind == FrameKind::Array) {
            ok = builder_.filled(frame.open, SlotRole::Element);
            if (ok && frame.left != 0) [[likely]] {
                Item* next = next_element(pos, frame, failed);
                if (next || failed) return next;
            }
        } else {
            ok = builder_.filled(frame.open, SlotRole::Inner);
            if (ok && pos != frame.box_end) {
                error_ = MsgpackError::InvalidValue;
                failed = true;
                return nullptr;
            }
        }
        if (!ok || !builder_.close(frame.open)) [[unlikely]] break;
        drop_frame();
        top = stack_.empty() ? nullptr : &stack_.back();
    }
    if (!top) return nullptr;
    stopped_by_builder_ = failed = true;
    return nullptr;
}

template <class Builder>
typename Builder::Item* DecodeLoop<Builder>::close_whole(std::size_t& pos, Frame*& top, bool& failed) {
    if (!builder_.close(top->open)) {
        stopped_by_builder_ = failed = true;
        return nullptr;
    }
    drop_frame();
    top = stack_.empty() ? nullptr : &stack_.back();
    return complete_item(pos, top, failed);
}

template <class Builder>
typename Builder::Item* DecodeLoop<Builder>::next_key(std::size_t& pos, Frame& frame, bool& failed) {
    for (;;) {
        --frame.left;
        Item* key = builder_.slot(frame.open, SlotRole::Key);
        if (pos >= length_ || !wire::is_fixstr(bytes_[pos])) return key;
        const std::size_t size = bytes_[pos++] & wire::kFixStrMask;
        if (read_str(pos, size, *key) == Step::Failed) {
            failed = true;
            return nullptr;
        }
        if (!builder_.filled(frame.open, SlotRole::Key)) [[unlikely]] {
            stopped_by_builder_ = failed = true;
            return nullptr;
        }
        --frame.left;
        Item* value = builder_.slot(frame.open, SlotRole::Value);
        const Step step = take_leaf(pos, frame, SlotRole::Value, *value, failed);
        if (step != Step::Item) return step == Step::Unread ? value : nullptr;
        if (frame.left == 0) return nullptr;
    }
}

template <class Builder>
typename Builder::Item* DecodeLoop<Builder>::next_element(std::size_t& pos, Frame& frame, bool& failed) {
    for (;;) {
        --frame.left;
        Item* element = builder_.slot(frame.open, SlotRole::Element);
        const Step step = take_leaf(pos, frame, SlotRole::Element, *element, failed);
        if (step != Step::Item) return step == Step::Unread ? element : nullptr;
        if (frame.left == 0) return nullptr;
    }
}

template <class Builder>
typename DecodeLoop<Builder>::Step DecodeLoop<Builder>::take_leaf(std::size_t& pos, Frame& frame, SlotRole role,
                                                                   Item& out, bool& failed) {
    if (pos >= length_) return Step::Unread;
    const Step step = read_leaf(pos, out);
    if (step == Step::Unread) return step;
    if (step == Step::Failed || !builder_.filled(frame.open, role)) [[unlikely]] {
        if (step != Step::Failed) stopped_by_builder_ = true;
        failed = true;
        return Step::Failed;
    }
    return Step::Item;
}

template <class Builder>
typename DecodeLoop<Builder>::Step DecodeLoop<Builder>::read_leaf(std::size_t& pos, Item& out) {
    namespace mk = wire::marker;
    const std::uint8_t m = bytes_[pos];
    if (m <= mk::kPosFixIntMax) {
        ++pos;
        return built(builder_.int64(out, m));
    }
    if (wire::is_fixstr(m)) {
        ++pos;
        return read_str(pos, m & wire::kFixStrMask, out);
    }
    switch (m) {
        case mk::kNil: ++pos; return built(builder_.nil(out));
        case mk::kFalse: case mk::kTrue: ++pos; return built(builder_.boolean(out, m == mk::kTrue));
        case mk::kFloat64: ++pos; return read_float(pos, 8, out);
        case mk::kUInt8: ++pos; return read_int<std::int64_t, std::uint8_t>(pos, out);
        case mk::kUInt16: ++pos; return read_int<std::int64_t, std::uint16_t>(pos, out);
        case mk::kUInt32: ++pos; return read_int<std::int64_t, std::uint32_t>(pos, out);
        case mk::kInt8: ++pos; return read_int<std::int8_t, std::uint8_t>(pos, out);
        case mk::kInt16: ++pos; return read_int<std::int16_t, std::uint16_t>(pos, out);
        case mk::kInt32: ++pos; return read_int<std::int32_t, std::uint32_t>(pos, out);
        case mk::kInt64: ++pos; return read_int<std::int64_t, std::uint64_t>(pos, out);
        default: break;
    }
    if (m >= mk::kNegFixIntMin) {
        ++pos;
        return built(builder_.int64(out, static_cast<std::int8_t>(m)));
    }
    return Step::Unread;
}

template <class Builder>
typename Builder::Item* DecodeLoop<Builder>::next_slot(Frame& frame) {
    --frame.left;
    return builder_.slot(frame.open, role_of(frame));
}

template <class Builder>
typename Builder::Open& DecodeLoop<Builder>::push_frame(FrameKind kind, SlotRole role, std::uint8_t toggle,
                                                        std::size_t left, std::size_t box_end) {
    if (stack_.empty()) {
        // Most documents nest a few levels: one allocation holds them.
        if (stack_.capacity() == 0) stack_.reserve(8);
    } else {
        owed_below_top_ += stack_.back().left;
    }
    return stack_.emplace_back(kind, role, toggle, left, box_end).open;
}

template <class Builder>
void DecodeLoop<Builder>::drop_frame() {
    stack_.pop_back();
    if (!stack_.empty()) owed_below_top_ -= stack_.back().left;
}

template <class Builder>
typename DecodeLoop<Builder>::Step DecodeLoop<Builder>::open_array(std::size_t& pos, std::size_t count, Item& out) {
    if (count == 0) return built(builder_.empty_array(out));
    if (stack_full()) return fail(MsgpackError::RecursionLimit);
    const std::size_t fillable = room(pos, 1);
    Open& open = push_frame(FrameKind::Array, SlotRole::Element, 0, count, 0);
    if (builder_.open_array(out, count, fillable, open)) return Step::Opened;
    drop_frame();
    return built(false);
}

template <class Builder>
typename DecodeLoop<Builder>::Step DecodeLoop<Builder>::open_map(std::size_t& pos, std::size_t count, Item& out) {
    if (count == 0) return built(builder_.empty_map(out));
    if (stack_full()) return fail(MsgpackError::RecursionLimit);
    const std::size_t fillable = room(pos, 2);
    // Value ^ 3 is Key: keys are handed out at odd counts left, the first at 2 * count - 1.
    Open& open = push_frame(FrameKind::Map, SlotRole::Value, 3, 2 * count, 0);
    if (builder_.open_map(out, count, fillable, open)) return Step::Opened;
    drop_frame();
    return built(false);
}

// A boxed payload (type 37) is not skipped: its inner value is decoded in place under a
// frame that checks it ends exactly where the payload does.
template <class Builder>
typename DecodeLoop<Builder>::Step DecodeLoop<Builder>::open_box(std::size_t& pos, std::size_t length, Item& out) {
    if (stack_full()) return fail(MsgpackError::RecursionLimit);
    Open& open = push_frame(FrameKind::Boxed, SlotRole::Inner, 0, 1, pos + length);
    if (builder_.open_box(out, open)) return Step::Opened;
    drop_frame();
    return built(false);
}

template <class Builder>
bool DecodeLoop<Builder>::read_be(std::size_t& pos, unsigned width, std::uint64_t& value) {
    if (!has(pos, width)) return false;
    const std::uint8_t* p = bytes_ + pos;
    switch (width) {
        case 1: value = *p; break;
        case 2: value = be::load16(p); break;
        case 4: value = be::load32(p); break;
        default: value = be::load64(p); break;
    }
    pos += width;
    return true;
}

template <class Builder>
typename DecodeLoop<Builder>::Step DecodeLoop<Builder>::read_str(std::size_t& pos, std::size_t length, Item& out) {
    if (!has(pos, length)) return fail(MsgpackError::Truncated);
    const std::uint8_t* text = bytes_ + pos;
    if (raw_str_) {
        pos += length;
        return built(builder_.bin(out, text, length));
    }
    if constexpr (ChecksUtf8<Builder>) {
        switch (builder_.checked_str(out, text, length)) {
            case TextBuilt::Made: pos += length; return Step::Item;
            case TextBuilt::NotUtf8: return fail(MsgpackError::InvalidUtf8);
            default: return built(false);
        }
    } else {
        if (!common::is_valid_utf8(common::ByteSpan(text, length))) return fail(MsgpackError::InvalidUtf8);
        pos += length;
        return built(builder_.str(out, text, length));
    }
}

template <class Builder>
typename DecodeLoop<Builder>::Step DecodeLoop<Builder>::read_ext(std::size_t& pos, std::size_t length, Item& out) {
    if (!has(pos, 1)) return fail(MsgpackError::Truncated);
    const std::uint8_t type = bytes_[pos++];
    if (!has(pos, length)) return fail(MsgpackError::Truncated);
    if (type == ext_code::kBoxed) return open_box(pos, length, out);
    const std::uint8_t* payload = bytes_ + pos;
    pos += length;
    return read_ext_payload(type, payload, length, out);
}

template <class Builder>
typename DecodeLoop<Builder>::Step DecodeLoop<Builder>::read_ext_payload(std::uint8_t type,
                                                                          const std::uint8_t* payload,
                                                                          std::size_t length, Item& out) {
    if (type == kTimestampType) {
        const std::optional<Timestamp> ts = read_timestamp(payload, length);
        if (!ts) return fail(MsgpackError::InvalidTimestamp);
        return built(builder_.timestamp(out, *ts));
    }
    if (type > 127) return fail(MsgpackError::ExtCodeRange);
    if (type == ext_code::kU256) {
        if (length != 32) return fail(MsgpackError::InvalidValue);
        return built(builder_.u256(out, payload));
    }
    if (type == ext_code::kBigInt) return built(builder_.big_int(out, payload, length));
    if (builder_.ext_as_bin() && ext_code::is_opaque_bytes(type)) return built(builder_.bin(out, payload, length));
    return built(builder_.ext(out, type, payload, length));
}

template <class Builder>
template <class T, class Raw>
typename DecodeLoop<Builder>::Step DecodeLoop<Builder>::read_int(std::size_t& pos, Item& out) {
    std::uint64_t raw;
    if (!read_be(pos, sizeof(Raw), raw)) return fail(MsgpackError::Truncated);
    return built(builder_.int64(out, static_cast<T>(static_cast<Raw>(raw))));
}

template <class Builder>
typename DecodeLoop<Builder>::Step DecodeLoop<Builder>::read_float(std::size_t& pos, unsigned width, Item& out) {
    std::uint64_t raw;
    if (!read_be(pos, width, raw)) return fail(MsgpackError::Truncated);
    const double value = width == 4 ? static_cast<double>(std::bit_cast<float>(static_cast<std::uint32_t>(raw)))
                                    : std::bit_cast<double>(raw);
    return built(builder_.real(out, value));
}

// Unsigned 64-bit values below 2^63 are Int: UInt is kept for what Int cannot hold.
template <class Builder>
typename DecodeLoop<Builder>::Step DecodeLoop<Builder>::read_uint64(std::size_t& pos, Item& out) {
    std::uint64_t raw;
    if (!read_be(pos, 8, raw)) return fail(MsgpackError::Truncated);
    if (raw >> 63 == 0) return built(builder_.int64(out, static_cast<std::int64_t>(raw)));
    return built(builder_.uint64(out, raw));
}

// Markers with a length or count field of `width` bytes before their body.
template <class Builder>
typename DecodeLoop<Builder>::Step DecodeLoop<Builder>::read_sized(std::size_t& pos, std::uint8_t marker,
                                                                    unsigned width, Item& out) {
    namespace mk = wire::marker;
    std::uint64_t n;
    if (!read_be(pos, width, n)) return fail(MsgpackError::Truncated);
    const auto size = static_cast<std::size_t>(n);
    switch (marker) {
        case mk::kBin8: case mk::kBin16: case mk::kBin32: {
            if (!has(pos, size)) return fail(MsgpackError::Truncated);
            const std::uint8_t* bytes = bytes_ + pos;
            pos += size;
            return built(builder_.bin(out, bytes, size));
        }
        case mk::kExt8: case mk::kExt16: case mk::kExt32: return read_ext(pos, size, out);
        case mk::kStr8: case mk::kStr16: case mk::kStr32: return read_str(pos, size, out);
        case mk::kArray16: case mk::kArray32: return open_array(pos, size, out);
        default: return open_map(pos, size, out);
    }
}

template <class Builder>
typename DecodeLoop<Builder>::Step DecodeLoop<Builder>::read_marker(std::size_t& pos, std::uint8_t m, Item& out) {
    namespace mk = wire::marker;
    switch (m) {
        case mk::kNil: return built(builder_.nil(out));
        case mk::kReserved: return fail(MsgpackError::ReservedMarker);
        case mk::kFalse: return built(builder_.boolean(out, false));
        case mk::kTrue: return built(builder_.boolean(out, true));
        case mk::kBin8: case mk::kExt8: case mk::kStr8: return read_sized(pos, m, 1, out);
        case mk::kBin16: case mk::kExt16: case mk::kStr16: case mk::kArray16: case mk::kMap16:
            return read_sized(pos, m, 2, out);
        case mk::kBin32: case mk::kExt32: case mk::kStr32: case mk::kArray32: case mk::kMap32:
            return read_sized(pos, m, 4, out);
        case mk::kFloat32: return read_float(pos, 4, out);
        case mk::kFloat64: return read_float(pos, 8, out);
        case mk::kUInt8: return read_int<std::int64_t, std::uint8_t>(pos, out);
        case mk::kUInt16: return read_int<std::int64_t, std::uint16_t>(pos, out);
        case mk::kUInt32: return read_int<std::int64_t, std::uint32_t>(pos, out);
        case mk::kUInt64: return read_uint64(pos, out);
        case mk::kInt8: return read_int<std::int8_t, std::uint8_t>(pos, out);
        case mk::kInt16: return read_int<std::int16_t, std::uint16_t>(pos, out);
        case mk::kInt32: return read_int<std::int32_t, std::uint32_t>(pos, out);
        case mk::kInt64: return read_int<std::int64_t, std::uint64_t>(pos, out);
        default: return read_ext(pos, wire::fixext_length(m), out);  // fixext 1..16
    }
}

// One marker: the fix forms inline, the rest by table.
template <class Builder>
typename DecodeLoop<Builder>::Step DecodeLoop<Builder>::read_item(std::size_t& pos, Item& out) {
    namespace mk = wire::marker;
    const std::uint8_t m = bytes_[pos++];
    if (m <= mk::kPosFixIntMax) return built(builder_.int64(out, m));
    if (m >= mk::kNegFixIntMin) return built(builder_.int64(out, static_cast<std::int8_t>(m)));
    if (m < mk::kFixArray) return open_map(pos, m & wire::kFixMapMask, out);
    if (m < mk::kFixStr) return open_array(pos, m & wire::kFixArrayMask, out);
    if (m < mk::kNil) return read_str(pos, m & wire::kFixStrMask, out);
    if (m == mk::kNil) return built(builder_.nil(out));
    if (m == mk::kTrue || m == mk::kFalse) return built(builder_.boolean(out, m == mk::kTrue));
    return read_marker(pos, m, out);
}

}  // namespace qzfastobjects::serialization
