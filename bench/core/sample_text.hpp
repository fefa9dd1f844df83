#pragma once
// Text-like data that compresses about as well as a typical body: words from a small
// vocabulary in a pseudo-random order, with numbers in between. Seeded, so every run and
// every benchmark that takes it measures the same bytes.

#include <cstddef>
#include <cstdint>
#include <string>

#include "qzfastobjects/common/bytes.hpp"

namespace qzfastobjects::bench {

inline common::Bytes sample_text(std::size_t size) {
    static const char* const words[] = {"request", "response", "cookie", "frame",  "header", "payload",
                                        "domain",  "client",   "server", "stream", "value",  "object"};
    std::string text;
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    while (text.size() < size) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        text += words[(state >> 33) % 12];
        text += ' ';
        if ((state >> 40) % 5 == 0) text += std::to_string((state >> 20) % 100000) + ", ";
    }
    text.resize(size);
    return common::Bytes(text.begin(), text.end());
}

}  // namespace qzfastobjects::bench
