// Any text either decodes or names a byte it holds; any bytes survive encode then decode,
// less their leading zeros.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "qzfastobjects/user_friendly/codec.hpp"

namespace uf = qzfastobjects::user_friendly;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const qzfastobjects::common::ByteSpan input(data, size);

    // Text that decodes must encode and decode again to the same bytes.
    auto decoded = uf::decode(qzfastobjects::common::as_text(input));
    if (decoded.has_value()) {
        auto again = uf::decode(uf::encode_full(*decoded));
        if (!again.has_value() || *again != *decoded) std::abort();
    } else {
        bool present = false;
        // A refusal must name a byte that actually occurs in the input.
        for (std::uint8_t b : input) present |= (b == decoded.error().byte());
        if (!present) std::abort();
    }

    // Counts leading zero bytes, which encoding drops. For example, the input {0, 0, 7} gives
    // first = 2, and the round trip must give {7}.
    std::size_t first = 0;
    while (first < size && data[first] == 0) ++first;
    auto round = uf::decode(uf::encode_full(input));
    if (!round.has_value() || !std::equal(round->begin(), round->end(), data + first, data + size) ||
        round->size() != size - first)
        std::abort();
    return 0;
}
