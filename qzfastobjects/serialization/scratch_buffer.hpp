#pragma once
// Reusable output memory for top-level encodings, shared by the core encoder and the
// binding's direct encoder: one buffer per thread, raw (never zero-filled ahead of the
// writes), and trimmed after each use to at most kKeptCapacity, so one huge encoding does
// not pin its size for the rest of the thread's life.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace qzfastobjects::serialization {

class ScratchBuffer {
public:
    // A steady stream of ordinary documents never reallocates; a rare larger one pays for
    // its own memory and gives it back.
    static constexpr std::size_t kKeptCapacity = std::size_t{1} << 20;

    ScratchBuffer() = default;
    ScratchBuffer(const ScratchBuffer&) = delete;
    ScratchBuffer& operator=(const ScratchBuffer&) = delete;
    ~ScratchBuffer();

    // Room for at least `n` more bytes at the returned pointer; hand the end to commit().
    std::uint8_t* claim(std::size_t n) {
        if (capacity_ - size_ < n) grow(n);
        return data_ + size_;
    }
    void commit(const std::uint8_t* end) { size_ = static_cast<std::size_t>(end - data_); }
    void append(const std::uint8_t* bytes, std::size_t n) {
        std::uint8_t* p = claim(n);
        if (n != 0) std::memcpy(p, bytes, n);
        size_ += n;
    }
    // Drops the bytes from `n` on (n at most size()).
    void truncate(std::size_t n) { size_ = n; }

    std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }
    std::size_t capacity() const { return capacity_; }

    // Empty again; memory beyond kKeptCapacity is released.
    void reset() {
        size_ = 0;
        if (capacity_ > kKeptCapacity) release();
    }

private:
    void grow(std::size_t n);
    void release();

    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

// This thread's buffer for one top-level encoding, empty at the start and reset when the
// lease ends. An encoding nested in another on the same thread (Python code run by a
// conversion may encode again), or one made after the thread's storage was torn down,
// gets a buffer of its own.
class ScratchLease {
public:
    ScratchLease();
    ~ScratchLease();
    ScratchLease(const ScratchLease&) = delete;
    ScratchLease& operator=(const ScratchLease&) = delete;

    ScratchBuffer& buffer() { return *buffer_; }

private:
    ScratchBuffer* buffer_;
    bool shared_;
    ScratchBuffer own_;
};

// The capacity this thread's buffer keeps between encodings (0 before the first).
std::size_t thread_scratch_capacity();

}  // namespace qzfastobjects::serialization
