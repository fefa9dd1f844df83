#pragma once
// Append cursor over a caller's Bytes. The vector is grown ahead and the cursor writes
// through a raw pointer, so a value's header costs one bounds check and a few stores instead
// of a push_back per byte. The destructor trims the vector to what was written, also when
// encoding stopped on an error.
//
// Many short encodings are often appended to one long vector, each through a cursor of its
// own, so the room ahead is measured from what this cursor has written, never from the
// vector's size: each cursor zero-fills ahead at most about as much as it writes, and the
// capacity, which a trim keeps, at least doubles whenever it must grow. Appending stays
// amortised constant time per byte however long the vector already is.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "qzfastobjects/common/bytes.hpp"

namespace qzfastobjects::serialization {

class OutBuffer {
public:
    explicit OutBuffer(common::Bytes& out) : out_(out), start_(out.size()), used_(out.size()) {}
    ~OutBuffer() { out_.resize(used_); }
    OutBuffer(const OutBuffer&) = delete;
    OutBuffer& operator=(const OutBuffer&) = delete;

    // Room for at least `n` bytes at the returned pointer; hand the end back to commit().
    std::uint8_t* claim(std::size_t n) {
        if (out_.size() - used_ < n) grow(n);
        return out_.data() + used_;
    }
    void commit(const std::uint8_t* end) { used_ = static_cast<std::size_t>(end - out_.data()); }

    void append(const std::uint8_t* bytes, std::size_t n) {
        std::uint8_t* p = claim(n);
        if (n != 0) std::memcpy(p, bytes, n);
        used_ += n;
    }

private:
    void grow(std::size_t n) {
        constexpr std::size_t kFirstStep = 64;
        const std::size_t size = used_ + std::max({n, used_ - start_, kFirstStep});
        if (size > out_.capacity()) out_.reserve(std::max(size, 2 * out_.capacity()));
        out_.resize(size);
    }

    common::Bytes& out_;
    std::size_t start_;
    std::size_t used_;
};

}  // namespace qzfastobjects::serialization
