// Matching memory stays linear in the domain whatever the pattern's length. The whole
// (tokens + 1) x (characters + 1) table for a 100,000-character pattern against an 8 KB domain
// would take about 800 MB; the matcher may use a few rows' worth. This binary replaces the
// global allocation functions to see the peak of what one call holds.

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>

#include "qzfastobjects/domain/domain_pattern.hpp"

namespace {

// Counted only while a measurement runs on this thread. Each block carries its size in a
// header so that unsized deletes can subtract it.
thread_local bool counting = false;
thread_local std::size_t live = 0;
thread_local std::size_t peak = 0;
constexpr std::size_t kHeader = alignof(std::max_align_t);

void* counted_alloc(std::size_t size) {
    auto* block = static_cast<unsigned char*>(std::malloc(size + kHeader));
    if (!block) throw std::bad_alloc();
    *reinterpret_cast<std::size_t*>(block) = size;
    if (counting) {
        live += size;
        if (live > peak) peak = live;
    }
    return block + kHeader;
}

void counted_free(void* pointer) {
    if (!pointer) return;
    auto* block = static_cast<unsigned char*>(pointer) - kHeader;
    const std::size_t size = *reinterpret_cast<std::size_t*>(block);
    if (counting) live = size > live ? 0 : live - size;
    std::free(block);
}

// The most bytes allocated at once during `run`.
template <class F>
std::size_t peak_bytes(F&& run) {
    live = peak = 0;
    counting = true;
    run();
    counting = false;
    return peak;
}

}  // namespace

void* operator new(std::size_t size) { return counted_alloc(size); }
void* operator new[](std::size_t size) { return counted_alloc(size); }
void operator delete(void* pointer) noexcept { counted_free(pointer); }
void operator delete[](void* pointer) noexcept { counted_free(pointer); }
void operator delete(void* pointer, std::size_t) noexcept { counted_free(pointer); }
void operator delete[](void* pointer, std::size_t) noexcept { counted_free(pointer); }

namespace {

using qzfastobjects::domain::DomainPattern;
using qzfastobjects::domain::kMaxDomainBytes;

TEST(DomainMatchMemory, LinearInTheDomainForAHugePattern) {
    const std::string domain(kMaxDomainBytes, 'a');
    // Over 100,000 characters that keep the table busy: runs of "**" and many "a**" steps,
    // few enough literals for the domain to hold them, so no shortcut ends the call early.
    std::string text(80000, '*');
    for (int i = 0; i < 8000; ++i) text += "a**";
    text += std::string(1000, '*');
    ASSERT_GT(text.size(), 100000u);
    const DomainPattern pattern = DomainPattern::compile(text);
    const DomainPattern one_short = DomainPattern::compile(text + std::string(193, 'a'));

    bool matched = false, also = true;
    const std::size_t used = peak_bytes([&] {
        matched = pattern.matches(domain);
        also = one_short.matches(domain);
    });
    EXPECT_TRUE(matched);
    EXPECT_FALSE(also);  // 8000 + 193 "a"s do not fit in 8192
    // Code points (4 bytes) and two rows (1 byte each) per character of the domain.
    EXPECT_GT(used, 4 * kMaxDomainBytes);  // the count sees the call's buffers
    EXPECT_LE(used, 8 * (kMaxDomainBytes + 1));
}

}  // namespace
