// Top-level encodings go through the thread's scratch buffer, so a steady stream of
// encodings allocates only the exact-size copy of each result.

#include "qzfastobjects/serialization/encoder.hpp"
#include "qzfastobjects/serialization/scratch_buffer.hpp"

namespace qzfastobjects::serialization {

Result<Bytes, MsgpackError> encode_value_with_scratch(ScratchBuffer& scratch, const Value& value) {
    scratch.reset();
    Result<void, MsgpackError> status = encode_value(value, scratch, 0);
    Result<Bytes, MsgpackError> result =
        status ? Result<Bytes, MsgpackError>(Bytes(scratch.data(), scratch.data() + scratch.size()))
               : Unexpected(status.error());
    scratch.reset();
    return result;
}

Result<Bytes, MsgpackError> encode_value_to_vec(const Value& value) {
    ScratchLease lease;
    return encode_value_with_scratch(lease.buffer(), value);
}

}  // namespace qzfastobjects::serialization
