#pragma once
// A file's content: a byte vector whose growth leaves the new bytes unset, because a read
// fills them at once. Zeroing them first would cost a fifth as much again as the read of a
// file that the system already holds in memory.

#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "qzfastobjects/common/bytes.hpp"

namespace qzfastobjects::file {

template <class T>
struct UnsetOnGrowth : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = UnsetOnGrowth<U>;
    };
    UnsetOnGrowth() = default;
    template <class U>
    UnsetOnGrowth(const UnsetOnGrowth<U>&) noexcept {}

    template <class U>
    void construct(U* at) noexcept {
        ::new (static_cast<void*>(at)) U;
    }
    template <class U, class... Args>
    void construct(U* at, Args&&... args) {
        ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
    }
};

using FileBytes = std::vector<std::uint8_t, UnsetOnGrowth<std::uint8_t>>;

inline FileBytes file_bytes(common::ByteSpan bytes) { return FileBytes(bytes.begin(), bytes.end()); }
inline common::ByteSpan as_span(const FileBytes& bytes) { return {bytes.data(), bytes.size()}; }

}  // namespace qzfastobjects::file
