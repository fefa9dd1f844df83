// Hostile bytes through the UTF-8 helpers: the lossy form must always be valid, must leave
// valid input untouched, and decoding it again must change nothing.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "qzfastobjects/common/utf8.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qzfastobjects::common;
    const ByteSpan input(data, size);
    const bool valid = is_valid_utf8(input);
    if (valid != (valid_utf8_prefix(input) == size)) std::abort();
    const std::string lossy = utf8_lossy(input);
    if (!is_valid_utf8(lossy)) std::abort();
    if (valid && as_bytes(lossy).size() != size) std::abort();
    if (valid && lossy != as_text(input)) std::abort();
    if (utf8_lossy(lossy) != lossy) std::abort();
    return 0;
}
