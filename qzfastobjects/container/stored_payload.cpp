/*
 * Turns the stored payload into the bytes a container decoder reads. It borrows the input when the
 * flag byte's on field is 0, and otherwise decompresses into an owned buffer.
 */
#include "qzfastobjects/container/stored_payload.hpp"

#include "qzfastobjects/compress/decompress_body.hpp"

namespace qzfastobjects::container {

using common::Unexpected;

Result<PayloadBytes, WireError> read_stored_payload(ByteSpan stored, const compress::CompressionInfo& flags) {
    if (flags.on == 0) return PayloadBytes::borrowed(stored);
    // use_map is tested before alg, so a flag byte with both set reports the map error.
    if (flags.use_map != 0) return Unexpected(WireError::invalid("pretrained map decompression not implemented"));
    if (flags.alg != 0) return Unexpected(WireError::invalid("unknown compression algorithm code"));
    return PayloadBytes::owned(QZ_TRY(compress::decompress_body(stored)));
}

}  // namespace qzfastobjects::container
