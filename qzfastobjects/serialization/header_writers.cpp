// Public header writers for the fdmap and typed-layout writers, which frame their own
// payloads around encode_value.

#include <cassert>

#include "qzfastobjects/serialization/encoder.hpp"
#include "qzfastobjects/serialization/wire_forms.hpp"

namespace qzfastobjects::serialization {
namespace {

// The header is built in a stack array of kMaxHeader bytes, and only the range from the array's
// start to the end that put returns is inserted. The vector therefore grows by exactly the
// header's length, with no room reserved ahead.
template <class Put>
void append_header(Bytes& out, Put put) {
    std::uint8_t header[wire::kMaxHeader];
    const std::uint8_t* end = put(header);
    out.insert(out.end(), static_cast<const std::uint8_t*>(header), end);
}

}  // namespace

void write_ext_header(Bytes& out, std::uint8_t code, std::size_t length) {
    // The assert holds only in builds without NDEBUG, so callers must keep the length within
    // kMaxWireLength themselves.
    assert(length <= wire::kMaxWireLength && "callers refuse payloads of 2^32 bytes or more");
    append_header(out, [&](std::uint8_t* p) {
        return wire::put_ext_header(p, code, static_cast<std::uint32_t>(length));
    });
}

// Each of these writers lets put_length choose the smallest form from its own forms table for the
// given count or length.
void write_array_header(Bytes& out, std::uint32_t count) {
    append_header(out, [&](std::uint8_t* p) { return wire::put_length(p, wire::kArrayForms, count); });
}

void write_map_header(Bytes& out, std::uint32_t count) {
    append_header(out, [&](std::uint8_t* p) { return wire::put_length(p, wire::kMapForms, count); });
}

void write_str_header(Bytes& out, std::uint32_t length) {
    append_header(out, [&](std::uint8_t* p) { return wire::put_length(p, wire::kStrForms, length); });
}

void write_bin_header(Bytes& out, std::uint32_t length) {
    append_header(out, [&](std::uint8_t* p) { return wire::put_length(p, wire::kBinForms, length); });
}

}  // namespace qzfastobjects::serialization
