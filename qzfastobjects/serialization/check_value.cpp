// check_value_exact: the decode loop with a builder that keeps nothing, for callers that
// need only the decoder's verdict on a document (its first error, the one decode_value_exact
// reports) without paying for the value. check_value_encoder_form rides on the same pass and
// also compares each item with what the encoder would write for it, so that a reader can
// keep bytes it would otherwise have to decode and encode again.

#include "qzfastobjects/serialization/check_builders.hpp"
#include "qzfastobjects/serialization/decode_loop.hpp"
#include "qzfastobjects/serialization/decoder.hpp"

namespace qzfastobjects::serialization {
namespace {

// The verdict of decode_value_exact on `loop`'s input.
template <class Builder>
Result<void, MsgpackError> run_exact(DecodeLoop<Builder>& loop, std::size_t length) {
    auto checked = loop.run();
    if (!checked) return Unexpected(checked.error());
    if (loop.position() != length) return Unexpected(MsgpackError::ExtraBytes);
    return {};
}

}  // namespace

Result<void, MsgpackError> check_value_exact(common::ByteSpan bytes, bool raw_str) {
    DecodeLoop<CheckBuilder> loop(bytes.data(), bytes.size(), 0, raw_str);
    return run_exact(loop, bytes.size());
}

Result<bool, MsgpackError> check_value_encoder_form(common::ByteSpan bytes) {
    DecodeLoop<EncoderFormBuilder> loop(bytes.data(), bytes.size(), 0, false, bytes);
    QZ_TRY(run_exact(loop, bytes.size()));
    return loop.builder().encoder_form();
}

}  // namespace qzfastobjects::serialization
