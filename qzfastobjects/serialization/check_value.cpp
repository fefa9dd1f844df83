// check_value_exact: the decode loop with a builder that keeps nothing, for callers that
// need only the decoder's verdict on a document (its first error, the one decode_value_exact
// reports) without paying for the value. check_value_encoder_form is the same pass through
// the form tee, which also compares each item with what the encoder would write for it, so
// that a reader can keep bytes it would otherwise have to decode and encode again.

#include "qzfastobjects/serialization/check_builders.hpp"
#include "qzfastobjects/serialization/decode_loop.hpp"
#include "qzfastobjects/serialization/decoder.hpp"

namespace qzfastobjects::serialization {

Result<void, MsgpackError> check_value_exact(common::ByteSpan bytes, bool raw_str) {
    DecodeLoop<CheckBuilder> loop(bytes.data(), bytes.size(), 0, raw_str);
    auto checked = loop.run();
    if (!checked) return Unexpected(checked.error());
    if (loop.position() != bytes.size()) return Unexpected(MsgpackError::ExtraBytes);
    return {};
}

Result<bool, MsgpackError> check_value_encoder_form(common::ByteSpan bytes) {
    const TeeRead<CheckBuilder> read = read_telling_form<CheckBuilder>(bytes);
    if (!read.item) return Unexpected(read.item.error());
    return read.verdict == ReadVerdict::EncoderForm;
}

}  // namespace qzfastobjects::serialization
