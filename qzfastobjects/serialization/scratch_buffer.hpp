#pragma once
// Reusable output memory for top-level encodings, shared by the core encoder and the
// binding's direct encoder: one buffer per thread, raw (never zero-filled ahead of the
// writes), and trimmed after each use to at most kKeptCapacity, so one huge encoding does
// not pin its size for the rest of the thread's life.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "qzfastobjects/common/thread_lease.hpp"

namespace qzfastobjects::serialization {

class ScratchBuffer {
public:
    // A steady stream of ordinary documents never reallocates; a rare larger one pays for
    // its own memory and gives it back.
    static constexpr std::size_t kKeptCapacity = std::size_t{1} << 20;
    // Contents up to this size leave in one copy and give their storage back whole. The
    // allocator may keep a freed block of this size for the next one, as it keeps the
    // output objects' memory, so a stream of large outputs does not fault in fresh pages
    // for its scratch on every call; it costs the output's size twice for a moment.
    static constexpr std::size_t kWholeDrain = std::size_t{16} << 20;
    // Beyond kWholeDrain, drain_to() hands memory back in steps of this size: what a huge
    // encoding holds twice at any moment of its final copy.
    static constexpr std::size_t kDrainStep = std::size_t{1} << 20;

    ScratchBuffer() = default;
    ScratchBuffer(const ScratchBuffer&) = delete;
    ScratchBuffer& operator=(const ScratchBuffer&) = delete;
    ~ScratchBuffer();

    // Room for at least `n` more bytes at the returned pointer; hand the end to commit().
    // The write position lives as a pointer, so a claim is one compare on the hot path.
    std::uint8_t* claim(std::size_t n) {
        if (static_cast<std::size_t>(end_ - at_) < n) grow(n);
        return at_;
    }
    void commit(std::uint8_t* end) { at_ = end; }
    void append(const std::uint8_t* bytes, std::size_t n) {
        std::uint8_t* p = claim(n);
        if (n != 0) std::memcpy(p, bytes, n);
        at_ = p + n;
    }
    // Trades storage and content with `other`: an encoder can keep the buffer as its own
    // member for the length of a call and hand it back.
    void swap(ScratchBuffer& other) noexcept {
        std::swap(begin_, other.begin_);
        std::swap(at_, other.at_);
        std::swap(end_, other.end_);
    }
    // Drops the bytes from `n` on (n at most size()).
    void truncate(std::size_t n) { at_ = begin_ + n; }

    std::uint8_t* data() const { return begin_; }
    std::size_t size() const { return static_cast<std::size_t>(at_ - begin_); }
    std::size_t capacity() const { return static_cast<std::size_t>(end_ - begin_); }

    // Empty again; memory beyond kKeptCapacity is released.
    void reset() {
        at_ = begin_;
        if (capacity() > kKeptCapacity) release();
    }

    // Copies the content to `destination` (room for size() bytes) and empties the buffer,
    // keeping at most kKeptCapacity. A content beyond kWholeDrain is copied from its end in
    // kDrainStep pieces, each given back to the system as soon as it is copied, so the
    // output and its copy are never both whole in memory; any other is one plain copy.
    void drain_to(std::uint8_t* destination);

private:
    void grow(std::size_t n);
    void release();
    void shrink_to(std::size_t n);

    std::uint8_t* begin_ = nullptr;
    std::uint8_t* at_ = nullptr;
    std::uint8_t* end_ = nullptr;
};

// The thread's buffer between encodings (common::ThreadLease): emptied and trimmed after each.
struct ThreadScratch {
    using Object = ScratchBuffer;
    static ScratchBuffer make() { return ScratchBuffer(); }
    static bool settle(ScratchBuffer& buffer) {
        buffer.reset();
        return true;
    }
};

// This thread's buffer for one top-level encoding.
class ScratchLease : public common::ThreadLease<ThreadScratch> {
public:
    ScratchBuffer& buffer() { return object(); }
};

// The capacity this thread's buffer keeps between encodings (0 before the first).
std::size_t thread_scratch_capacity();

}  // namespace qzfastobjects::serialization
