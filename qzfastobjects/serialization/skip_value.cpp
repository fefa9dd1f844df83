// skip_value: steps over complete values with a counter of values still owed instead of
// recursion, so nesting depth costs nothing and nothing is allocated.

#include <limits>

#include "qzfastobjects/serialization/big_endian.hpp"
#include "qzfastobjects/serialization/encoder.hpp"
#include "qzfastobjects/serialization/decoder.hpp"
#include "qzfastobjects/serialization/wire_forms.hpp"

namespace qzfastobjects::serialization {
namespace {

// Bytes a marker needs after itself before its variable part: `field` bytes of length or
// count, and a fixed `skip` (numbers, fixext type+payload, ext type byte).
struct MarkerShape {
    std::uint8_t field = 0;  // width of a big-endian length or count field
    std::uint8_t skip = 0;   // bytes skipped after the field
    std::uint8_t per_item = 0;  // 0: the field is a byte length; 1 or 2: values owed per counted item
};

constexpr MarkerShape shape_of(std::uint8_t m) {
    namespace mk = wire::marker;
    switch (m) {
        case mk::kBin8: case mk::kStr8: return {1, 0, 0};
        case mk::kBin16: case mk::kStr16: return {2, 0, 0};
        case mk::kBin32: case mk::kStr32: return {4, 0, 0};
        case mk::kExt8: return {1, 1, 0};
        case mk::kExt16: return {2, 1, 0};
        case mk::kExt32: return {4, 1, 0};
        case mk::kUInt8: case mk::kInt8: return {0, 1, 0};
        case mk::kUInt16: case mk::kInt16: return {0, 2, 0};
        case mk::kFloat32: case mk::kUInt32: case mk::kInt32: return {0, 4, 0};
        case mk::kFloat64: case mk::kUInt64: case mk::kInt64: return {0, 8, 0};
        case mk::kFixExt1: return {0, 2, 0};
        case mk::kFixExt2: return {0, 3, 0};
        case mk::kFixExt4: return {0, 5, 0};
        case mk::kFixExt8: return {0, 9, 0};
        case mk::kFixExt16: return {0, 17, 0};
        case mk::kArray16: return {2, 0, 1};
        case mk::kArray32: return {4, 0, 1};
        case mk::kMap16: return {2, 0, 2};
        case mk::kMap32: return {4, 0, 2};
        default: return {};  // nil, false, true
    }
}

// A count beyond the input can never be met; saturating keeps it from wrapping to a small
// number on absurd input.
void owe_more(std::size_t& count, std::uint64_t more) {
    constexpr std::size_t kMax = std::numeric_limits<std::size_t>::max();
    count = more > kMax - count ? kMax : count + static_cast<std::size_t>(more);
}

std::uint64_t read_field(const std::uint8_t* p, unsigned width) {
    return width == 1 ? *p : width == 2 ? be::load16(p) : be::load32(p);
}

}  // namespace

Result<void, MsgpackError> skip_value(const std::uint8_t* bytes, std::size_t end, std::size_t& pos,
                                      std::size_t count) {
    if (count == 0) return {};
    while (pos < end) {
        const std::uint8_t m = bytes[pos++];
        --count;
        std::uint64_t skip = 0;
        if (m < 0x80 || m >= wire::marker::kNegFixIntMin) {
        } else if (m < 0x90) {
            owe_more(count, 2 * (m & 0x0F));
        } else if (m < 0xA0) {
            owe_more(count, m & 0x0F);
        } else if (m < 0xC0) {
            skip = m & 0x1F;
        } else if (m == wire::marker::kReserved) {
            return Unexpected(MsgpackError::ReservedMarker);
        } else {
            const MarkerShape shape = shape_of(m);
            if (end - pos < shape.field) return Unexpected(MsgpackError::Truncated);
            std::uint64_t field = shape.field == 0 ? 0 : read_field(bytes + pos, shape.field);
            pos += shape.field;
            if (shape.per_item != 0) owe_more(count, field * shape.per_item);
            else skip = field + shape.skip;
        }
        if (end - pos < skip) return Unexpected(MsgpackError::Truncated);
        pos += static_cast<std::size_t>(skip);
        if (count == 0) return {};
    }
    return Unexpected(MsgpackError::Truncated);
}

}  // namespace qzfastobjects::serialization
