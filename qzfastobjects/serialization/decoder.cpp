// decode_value and the entry points built on it: owned results, bytes copied out of the
// input.

#include "qzfastobjects/serialization/decoder.hpp"

#include <algorithm>

#include "qzfastobjects/serialization/variant_builder.hpp"

namespace qzfastobjects::serialization {
namespace {

// Owned leaves: text, bytes and payloads are copied out of the input.
class OwnedLeaves {
public:
    // The flag is only stored and handed back by ext_as_bin(); nothing else in this class reads
    // it.
    explicit OwnedLeaves(bool ext_as_bin) : ext_as_bin_(ext_as_bin) {}
    bool ext_as_bin() const { return ext_as_bin_; }

    // Each leaf copies its n bytes into a new owned value, so the result stays valid after the
    // input buffer is gone. None of these leaves can fail, which is why each returns a constant
    // true.
    bool str(Value& out, const std::uint8_t* p, std::size_t n) const {
        out.emplace<Str>(Str{std::string(reinterpret_cast<const char*>(p), n)});
        return true;
    }
    bool bin(Value& out, const std::uint8_t* p, std::size_t n) const {
        out.emplace<Bin>(Bin{Bytes(p, p + n)});
        return true;
    }
    bool ext(Value& out, std::uint8_t code, const std::uint8_t* p, std::size_t n) const {
        out.emplace<Ext>(Ext{code, Bytes(p, p + n)});
        return true;
    }
    bool big_int(Value& out, const std::uint8_t* p, std::size_t n) const {
        out.emplace<BigInt>(BigInt{Bytes(p, p + n)});
        return true;
    }
    // Copies exactly id.bytes.size() bytes starting at p, so p must point at that many readable
    // bytes.
    bool u256(Value& out, const std::uint8_t* p) const {
        U256 id;
        std::copy_n(p, id.bytes.size(), id.bytes.begin());
        out.emplace<U256>(id);
        return true;
    }
    // Replaces out with a Boxed that holds an empty Value, and returns a pointer to that inner
    // Value so the caller can fill in the boxed content.
    static Value* box(Value& out) { return out.emplace<Boxed>(Value()).inner.get(); }

private:
    bool ext_as_bin_;
};

using OwnedBuilder = VariantBuilder<Value, Array, Map, OwnedLeaves>;

}  // namespace

// pos is written back from the loop after run() whether or not the run succeeded, so on an error
// it too holds the loop's last position.
Result<Value, MsgpackError> decode_value(const std::uint8_t* bytes, std::size_t length, std::size_t& pos,
                                         DecodeOptions options) {
    DecodeLoop<OwnedBuilder> loop(bytes, length, pos, options.raw_str, options.ext_as_bin);
    Result<Value, MsgpackError> result = loop.run();
    pos = loop.position();
    return result;
}

Result<Value, MsgpackError> decode_value_exact(common::ByteSpan bytes, bool raw_str) {
    std::size_t pos = 0;
    // ext_as_bin is fixed to true here, and QZ_TRY returns any decode error unchanged.
    Value value = QZ_TRY(decode_value(bytes.data(), bytes.size(), pos, {.raw_str = raw_str, .ext_as_bin = true}));
    // A value that ends before the last byte is refused. For 5 input bytes where the value takes
    // 4, pos is 4 and ExtraBytes is returned.
    if (pos != bytes.size()) return Unexpected(MsgpackError::ExtraBytes);
    return value;
}

Result<Value, WireError> decode_typed_value(common::ByteSpan bytes) {
    constexpr std::string_view kReason = "typed msgpack value";
    // Empty input is not decoded at all; it stands for an empty map.
    if (bytes.empty()) return Value(Map{});
    std::size_t pos = 0;
    Result<Value, MsgpackError> value = decode_value(bytes.data(), bytes.size(), pos, {.raw_str = false, .ext_as_bin = true});
    // Truncated stays truncated; every other decode error becomes an invalid error carrying
    // kReason.
    if (!value) return Unexpected(to_wire_error(value.error(), kReason));
    // Trailing bytes are reported as invalid with the same reason, not as ExtraBytes.
    if (pos != bytes.size()) return Unexpected(WireError::invalid(kReason));
    return std::move(value).value();
}

}  // namespace qzfastobjects::serialization
