#pragma once
// What a header-first parse gives back for either message: the message without its body,
// and where the body lies behind the header.

#include <cstddef>
#include <cstdint>

#include "qzfastobjects/frame/payload_mode.hpp"

namespace qzfastobjects::message {

template <class Message>
struct ParsedHeader {
    Message message;  // with an Empty body
    frame::PayloadMode payload_mode = frame::PayloadMode::None;
    std::uint64_t declared_length = 0;  // meaningful in Declared mode only
    std::size_t header_length = 0;
};

}  // namespace qzfastobjects::message
