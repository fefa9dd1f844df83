#pragma once
// How a frame says where its body is.

#include <cstdint>

namespace qzfastobjects::frame {

enum class PayloadMode : std::uint8_t {
    None = 0,      // the frame has no body
    ToEnd = 1,     // the body is every byte after the header, to the end of the buffer or stream
    Declared = 2,  // the header carries the body length
};

}  // namespace qzfastobjects::frame
