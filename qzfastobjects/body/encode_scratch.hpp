#pragma once
// This thread's buffer for writing uncompressed STP and DMP containers: the value is
// encoded straight behind the header into a buffer that is already grown, and the result
// is one exact-size copy, so a body costs what a bare MessagePack encoding costs.

#include "qzfastobjects/common/bytes.hpp"

namespace qzfastobjects::body {

// Exclusive use of the thread's buffer for one encoding, empty when taken. A nested use
// (which nothing does) gets a buffer of its own rather than share one mid-write.
class EncodeScratchLease {
public:
    EncodeScratchLease();
    ~EncodeScratchLease();
    EncodeScratchLease(const EncodeScratchLease&) = delete;
    EncodeScratchLease& operator=(const EncodeScratchLease&) = delete;

    common::Bytes& buffer() { return buffer_; }
    common::Bytes exact_copy() const { return common::Bytes(buffer_.begin(), buffer_.end()); }

private:
    common::Bytes buffer_;
};

}  // namespace qzfastobjects::body
