// skip_value: steps over complete values with a counter of values still owed instead of
// recursion, so nesting depth costs nothing and nothing is allocated.

#include <limits>

#include "qzfastobjects/serialization/encoder.hpp"
#include "qzfastobjects/serialization/decoder.hpp"
#include "qzfastobjects/serialization/wire_forms.hpp"

namespace qzfastobjects::serialization {
namespace {

// A count beyond the input can never be met; saturating keeps it from wrapping to a small
// number on absurd input.
void owe_more(std::size_t& count, std::uint64_t more) {
    constexpr std::size_t kMax = std::numeric_limits<std::size_t>::max();
    count = more > kMax - count ? kMax : count + static_cast<std::size_t>(more);
}

}  // namespace

Result<void, MsgpackError> skip_value(const std::uint8_t* bytes, std::size_t end, std::size_t& pos,
                                      std::size_t count) {
    namespace mk = wire::marker;
    if (count == 0) return {};
    while (pos < end) {
        const std::uint8_t m = bytes[pos++];
        --count;
        std::uint64_t skip = 0;
        if (m <= mk::kPosFixIntMax || m >= mk::kNegFixIntMin) {
        } else if (m < mk::kFixArray) {
            owe_more(count, 2 * (m & wire::kFixMapMask));
        } else if (m < mk::kFixStr) {
            owe_more(count, m & wire::kFixArrayMask);
        } else if (m < mk::kNil) {
            skip = m & wire::kFixStrMask;
        } else if (m == mk::kReserved) {
            return Unexpected(MsgpackError::ReservedMarker);
        } else {
            const wire::MarkerShape shape = wire::marker_shape(m);
            if (end - pos < shape.field) return Unexpected(MsgpackError::Truncated);
            std::uint64_t field = shape.field == 0 ? 0 : wire::load_field(bytes + pos, shape.field);
            pos += shape.field;
            if (shape.per_item != 0) owe_more(count, field * shape.per_item);
            else skip = field + shape.fixed;
        }
        if (end - pos < skip) return Unexpected(MsgpackError::Truncated);
        pos += static_cast<std::size_t>(skip);
        if (count == 0) return {};
    }
    return Unexpected(MsgpackError::Truncated);
}

}  // namespace qzfastobjects::serialization
