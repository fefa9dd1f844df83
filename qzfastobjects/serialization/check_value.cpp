// check_value_exact: the decode loop with a builder that keeps nothing, for callers that
// need only the decoder's verdict on a document (its first error, the one decode_value_exact
// reports) without paying for the value.

#include "qzfastobjects/serialization/decode_loop.hpp"
#include "qzfastobjects/serialization/decoder.hpp"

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

}  // namespace

Result<void, MsgpackError> check_value_exact(common::ByteSpan bytes, bool raw_str) {
    DecodeLoop<CheckBuilder> loop(bytes.data(), bytes.size(), 0, raw_str);
    auto checked = loop.run();
    if (!checked) return Unexpected(checked.error());
    if (loop.position() != bytes.size()) return Unexpected(MsgpackError::ExtraBytes);
    return {};
}

}  // namespace qzfastobjects::serialization
