// decode_value_view: the same grammar as decode_value, but text, bytes and payloads are
// slices of the input; only container vectors and boxes are allocated.

#include "qzfastobjects/serialization/decoder.hpp"
#include "qzfastobjects/serialization/variant_builder.hpp"

namespace qzfastobjects::serialization {
namespace {

// Borrowed leaves: slices of the input.
struct ViewLeaves {
    // Views always turn the opaque extension codes into bytes.
    bool ext_as_bin() const { return true; }

    bool str(ValueView& out, const std::uint8_t* p, std::size_t n) const {
        out.emplace<view::Str>(view::Str{std::string_view(reinterpret_cast<const char*>(p), n)});
        return true;
    }
    bool bin(ValueView& out, const std::uint8_t* p, std::size_t n) const {
        out.emplace<view::Bin>(view::Bin{ByteSpan(p, n)});
        return true;
    }
    bool ext(ValueView& out, std::uint8_t code, const std::uint8_t* p, std::size_t n) const {
        out.emplace<view::Ext>(view::Ext{code, ByteSpan(p, n)});
        return true;
    }
    bool big_int(ValueView& out, const std::uint8_t* p, std::size_t n) const {
        out.emplace<view::BigInt>(view::BigInt{ByteSpan(p, n)});
        return true;
    }
    bool u256(ValueView& out, const std::uint8_t* p) const {
        out.emplace<view::U256>(view::U256{p});
        return true;
    }
    static ValueView* box(ValueView& out) {
        return out.emplace<view::Boxed>(view::Boxed{std::make_unique<ValueView>()}).inner.get();
    }
};

using ViewBuilder = VariantBuilder<ValueView, view::Array, view::Map, ViewLeaves>;

}  // namespace

Result<ValueView, MsgpackError> decode_value_view(const std::uint8_t* bytes, std::size_t length,
                                                  std::size_t& pos, bool raw_str) {
    DecodeLoop<ViewBuilder> loop(bytes, length, pos, raw_str);
    Result<ValueView, MsgpackError> result = loop.run();
    pos = loop.position();
    return result;
}

}  // namespace qzfastobjects::serialization
