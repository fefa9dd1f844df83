// check_value_exact: the decode loop with a builder that keeps nothing, for callers that
// need only the decoder's verdict on a document (its first error, the one decode_value_exact
// reports) without paying for the value. check_value_encoder_form rides on the same pass and
// also compares each item with what the encoder would write for it, so that a reader can
// keep bytes it would otherwise have to decode and encode again.

#include <cstring>

#include "qzfastobjects/serialization/decode_loop.hpp"
#include "qzfastobjects/serialization/decoder.hpp"
#include "qzfastobjects/serialization/encoder.hpp"
#include "qzfastobjects/serialization/timestamp_form.hpp"
#include "qzfastobjects/serialization/wire_forms.hpp"

namespace qzfastobjects::serialization {
namespace {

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
class EncoderFormBuilder : public CheckBuilder {
public:
    EncoderFormBuilder(common::ByteSpan input, bool& same) : input_(input), same_(same) { same_ = true; }

    // Byte-string extension codes are to be seen, since the encoder writes them as bin.
    bool ext_as_bin() const { return false; }
    bool nil(Item&) { return written([](std::uint8_t* p) { return wire::put_nil(p); }); }
    bool boolean(Item&, bool v) { return written([v](std::uint8_t* p) { return wire::put_bool(p, v); }); }
    bool int64(Item&, std::int64_t v) { return written([v](std::uint8_t* p) { return wire::put_int(p, v); }); }
    bool uint64(Item&, std::uint64_t v) { return written([v](std::uint8_t* p) { return wire::put_uint(p, v); }); }
    bool real(Item&, double v) { return written([v](std::uint8_t* p) { return wire::put_float(p, v); }); }
    // The decoder leaves nanoseconds below a second, as the encoder needs them.
    bool timestamp(Item&, const Timestamp& ts) {
        return written([&ts](std::uint8_t* p) { return put_timestamp(p, ts); });
    }
    bool str(Item&, const std::uint8_t* p, std::size_t n) { return sized(wire::kStrForms, p, n); }
    bool bin(Item&, const std::uint8_t* p, std::size_t n) { return sized(wire::kBinForms, p, n); }
    bool ext(Item&, std::uint8_t code, const std::uint8_t* p, std::size_t n) {
        if (ext_code::is_opaque_bytes(code)) return differs();
        return extension(code, p, n);
    }
    bool big_int(Item&, const std::uint8_t* p, std::size_t n) { return extension(ext_code::kBigInt, p, n); }
    bool u256(Item&, const std::uint8_t* p) {
        return headed([](std::uint8_t* out) { return wire::put_u256_header(out); }, p, 32);
    }
    bool empty_array(Item&) { return container(wire::kArrayForms, 0); }
    bool empty_map(Item&) { return container(wire::kMapForms, 0); }
    bool open_array(Item&, std::size_t count, std::size_t, Open&) { return opened(wire::kArrayForms, count); }
    bool open_map(Item&, std::size_t count, std::size_t, Open&) { return opened(wire::kMapForms, count); }
    bool open_box(Item&, Open&) {
        if (same_) box_header();
        ++depth_;
        return true;
    }
    bool close(Open&) {
        --depth_;
        return true;
    }

private:
    // The encoder writes what `put` writes, at the cursor.
    template <class Put>
    bool written(Put put) {
        return headed(put, nullptr, 0);
    }
    // The encoder writes the header `put` writes, then the `n` bytes at `body`, which must
    // follow that header in the input at once.
    template <class Put>
    bool headed(Put put, const std::uint8_t* body, std::size_t n) {
        if (!same_) return true;
        std::uint8_t form[kMaxTimestampSize];
        const auto size = static_cast<std::size_t>(put(form) - form);
        const std::uint8_t* at = input_.data() + cursor_;
        if (input_.size() - cursor_ < size || std::memcmp(at, form, size) != 0 || (body && body != at + size))
            return differs();
        cursor_ += size + n;
        return true;
    }
    bool sized(const wire::LengthForms& forms, const std::uint8_t* body, std::size_t n) {
        const auto length = static_cast<std::uint32_t>(n);
        return headed([&forms, length](std::uint8_t* p) { return wire::put_length(p, forms, length); }, body, n);
    }
    bool extension(std::uint8_t code, const std::uint8_t* body, std::size_t n) {
        const auto length = static_cast<std::uint32_t>(n);
        return headed([code, length](std::uint8_t* p) { return wire::put_ext_header(p, code, length); }, body, n);
    }
    // A container's header; one at the encoder's depth limit is refused by it.
    bool container(const wire::LengthForms& forms, std::size_t count) {
        if (depth_ >= kMaxEncodeDepth) return differs();
        const auto n = static_cast<std::uint32_t>(count);
        return written([&forms, n](std::uint8_t* p) { return wire::put_length(p, forms, n); });
    }
    bool opened(const wire::LengthForms& forms, std::size_t count) {
        container(forms, count);
        ++depth_;
        return true;
    }
    // The box's header is at the cursor, already read by the loop; when the inner value
    // turns out as the encoder writes it, its length is the one the encoder would give.
    void box_header() {
        if (depth_ >= kMaxEncodeDepth) {
            differs();
            return;
        }
        const std::uint8_t* at = input_.data() + cursor_;
        const auto length = static_cast<std::uint32_t>(wire::read_ext_length(at, wire::ext_header_length(*at)));
        written([length](std::uint8_t* p) { return wire::put_ext_header(p, ext_code::kBoxed, length); });
    }
    bool differs() {
        same_ = false;
        return true;
    }

    common::ByteSpan input_;
    bool& same_;
    std::size_t cursor_ = 0;
    std::size_t depth_ = 0;  // containers open around the next item
};

template <class Builder, class... BuilderArgs>
Result<void, MsgpackError> check_exact(common::ByteSpan bytes, bool raw_str, BuilderArgs&&... builder_args) {
    DecodeLoop<Builder> loop(bytes.data(), bytes.size(), 0, raw_str, std::forward<BuilderArgs>(builder_args)...);
    auto checked = loop.run();
    if (!checked) return Unexpected(checked.error());
    if (loop.position() != bytes.size()) return Unexpected(MsgpackError::ExtraBytes);
    return {};
}

}  // namespace

Result<void, MsgpackError> check_value_exact(common::ByteSpan bytes, bool raw_str) {
    return check_exact<CheckBuilder>(bytes, raw_str);
}

Result<bool, MsgpackError> check_value_encoder_form(common::ByteSpan bytes) {
    bool same = false;
    QZ_TRY(check_exact<EncoderFormBuilder>(bytes, false, bytes, same));
    return same;
}

}  // namespace qzfastobjects::serialization
