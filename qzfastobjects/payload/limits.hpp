#pragma once
// The constants of body streaming, in one place.

#include <cstddef>
#include <cstdint>

namespace qzfastobjects::payload {

// Chunk sizes are held within these bounds (0 asks for 1).
inline constexpr std::uint64_t kMinChunkSize = 1;
inline constexpr std::uint64_t kMaxChunkSize = 16777216;  // 16 MiB
inline constexpr std::uint64_t kDefaultChunkSize = 65536;

// A container header must be complete within this many bytes of a stream.
inline constexpr std::size_t kProbeCap = 65536;

// Decoded bytes a chunk stream may hold without handing them out. The stream decodes only
// what the next chunk needs, into that chunk's room (the caller's memory of the chunk size),
// so at most one chunk is ever held and this bound holds by itself.
inline constexpr std::uint64_t kMaxHeldDecoded = 1073741824;  // 1 GiB
static_assert(kMaxChunkSize <= kMaxHeldDecoded);

// Output block of one streaming decompression call.
inline constexpr std::size_t kDecodeBlock = 32768;

constexpr std::uint64_t clamp_chunk_size(std::uint64_t requested) {
    if (requested < kMinChunkSize) return kMinChunkSize;
    return requested > kMaxChunkSize ? kMaxChunkSize : requested;
}

}  // namespace qzfastobjects::payload
