#include "qzfastobjects/serialization/scratch_buffer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace qzfastobjects::serialization {
namespace {

std::uint8_t pattern(std::size_t i) { return static_cast<std::uint8_t>((i * 131 + i / 251) % 251); }

void fill(ScratchBuffer& buffer, std::size_t size) {
    // Uneven appends, so the content crosses every growth step at an odd offset.
    for (std::size_t done = 0; done < size;) {
        std::size_t n = std::min<std::size_t>(size - done, 1 + done % 7919);
        std::uint8_t* p = buffer.claim(n);
        for (std::size_t i = 0; i < n; ++i) p[i] = pattern(done + i);
        buffer.commit(p + n);
        done += n;
    }
}

bool holds_pattern(const std::vector<std::uint8_t>& bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i)
        if (bytes[i] != pattern(i)) return false;
    return true;
}

TEST(ScratchBuffer, KeepsItsContentThroughGrowth) {
    ScratchBuffer buffer;
    fill(buffer, 300000);
    ASSERT_EQ(buffer.size(), 300000u);
    EXPECT_TRUE(holds_pattern(std::vector<std::uint8_t>(buffer.data(), buffer.data() + buffer.size())));
    buffer.truncate(10);
    buffer.append(reinterpret_cast<const std::uint8_t*>("xy"), 2);
    EXPECT_EQ(buffer.size(), 12u);
    EXPECT_EQ(buffer.data()[10], 'x');
}

// A huge content leaves in pieces from its end, each given back once copied, a large one in
// one copy: every byte must arrive in its place, wherever the pieces fall, and only the
// kept capacity stays.
TEST(ScratchBuffer, DrainCopiesEveryByteAndEmptiesTheBuffer) {
    const std::size_t kept = ScratchBuffer::kKeptCapacity, step = ScratchBuffer::kDrainStep;
    const std::size_t whole = ScratchBuffer::kWholeDrain;
    for (std::size_t size : {std::size_t{0}, std::size_t{1}, kept - 1, kept, kept + 1, kept + step,
                             kept + 3 * step + 17, whole, whole + 1, whole + 3 * step + 17}) {
        SCOPED_TRACE(size);
        ScratchBuffer buffer;
        fill(buffer, size);
        std::vector<std::uint8_t> out(size);
        buffer.drain_to(out.data());
        EXPECT_TRUE(holds_pattern(out));
        EXPECT_EQ(buffer.size(), 0u);
        EXPECT_LE(buffer.capacity(), std::max(kept, std::size_t{4096}));
        fill(buffer, 5000);  // still usable afterwards
        std::vector<std::uint8_t> again(5000);
        buffer.drain_to(again.data());
        EXPECT_TRUE(holds_pattern(again));
    }
}

TEST(ScratchBuffer, SmallDrainKeepsTheStorage) {
    ScratchBuffer buffer;
    fill(buffer, 1000);
    const std::uint8_t* storage = buffer.data();
    const std::size_t capacity = buffer.capacity();
    std::vector<std::uint8_t> out(1000);
    buffer.drain_to(out.data());
    EXPECT_TRUE(holds_pattern(out));
    EXPECT_EQ(buffer.data(), storage);
    EXPECT_EQ(buffer.capacity(), capacity);
}

}  // namespace
}  // namespace qzfastobjects::serialization
