// Top-level encodings reuse one buffer per thread, so a steady stream of encodings
// allocates only the exact-size copy of each result.

#include <utility>

#include "qzfastobjects/serialization/encoder.hpp"

namespace qzfastobjects::serialization {
namespace {

// Trivially destructible, so it can still be read while the thread's storage is torn
// down, after the cell itself is gone.
thread_local bool scratch_released = false;

struct ScratchCell {
    Bytes buffer;
    ~ScratchCell() { scratch_released = true; }
};

thread_local ScratchCell MSGPACK_ENCODE_SCRATCH;

}  // namespace

Result<Bytes, MsgpackError> encode_value_with_scratch(Bytes& scratch, const Value& value) {
    Bytes buffer = std::exchange(scratch, Bytes{});
    buffer.clear();
    Result<void, MsgpackError> status = encode_value(value, buffer, 0);
    Result<Bytes, MsgpackError> result = status ? Result<Bytes, MsgpackError>(Bytes(buffer.begin(), buffer.end()))
                                                : Unexpected(status.error());
    scratch = std::move(buffer);
    return result;
}

Result<Bytes, MsgpackError> encode_value_to_vec(const Value& value) {
    if (scratch_released) {
        // Called from another thread-exit destructor: the cell is gone, so encode into a
        // buffer of our own rather than touch freed storage.
        Bytes buffer;
        return encode_value_with_scratch(buffer, value);
    }
    return encode_value_with_scratch(MSGPACK_ENCODE_SCRATCH.buffer, value);
}

}  // namespace qzfastobjects::serialization
