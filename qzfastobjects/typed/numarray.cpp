/*
 * Builds numarray extension values and checks their payloads. Both writers put the tag byte first,
 * add the elements in wire order and pass the payload to make_typed_ext under the numarray code.
 * numarray_header is the reading side and splits a payload back into tag and element bytes.
 * num_array is instantiated here for each type that DTypeOf names.
 */
#include "qzfastobjects/typed/numarray.hpp"

#include "qzfastobjects/serialization/ext_code.hpp"
#include "qzfastobjects/typed/le_elements.hpp"
#include "qzfastobjects/typed/typed_payload.hpp"

namespace qzfastobjects::typed {

using serialization::Unexpected;

namespace {

// Checked before anything is allocated, so an oversized request costs nothing.
bool fits(std::size_t count, std::size_t width) {
    // Dividing rather than multiplying keeps count * width from overflowing. The 1 left out is the
    // tag byte, so 1 + count * width never exceeds kMaxTypedPayload.
    return count <= (kMaxTypedPayload - 1) / width;
}

}  // namespace

template <FixedElement T>
Result<Value, WireError> num_array(std::span<const T> elements) {
    if (!fits(elements.size(), sizeof(T))) return Unexpected(WireError::too_large());
    common::Bytes payload;
    payload.reserve(1 + elements.size() * sizeof(T));
    payload.push_back(static_cast<std::uint8_t>(DTypeOf<T>::value));
    append_le_elements(payload, elements);
    return make_typed_ext(serialization::ext_code::kNumArray, std::move(payload));
}

Result<Value, WireError> num_array_from_le_bytes(DType tag, ByteSpan elements) {
    const std::size_t width = dtype_width(static_cast<std::uint8_t>(tag));
    // Width 0 marks str, bin and unknown tags, which have no fixed size. Checking it first also
    // keeps the modulo below from dividing by zero.
    if (width == 0) return Unexpected(WireError::invalid("numarray tag"));
    // For example, 5 bytes under U16 leave 1 byte over and are Invalid; 6 bytes make 3 elements.
    if (elements.size() % width != 0) return Unexpected(WireError::invalid("numarray block length"));
    if (!fits(elements.size() / width, width)) return Unexpected(WireError::too_large());
    common::Bytes payload;
    payload.reserve(1 + elements.size());
    payload.push_back(static_cast<std::uint8_t>(tag));
    common::append(payload, elements);
    return make_typed_ext(serialization::ext_code::kNumArray, std::move(payload));
}

Result<NumArrayView, WireError> numarray_header(ByteSpan payload) {
    if (payload.empty()) return Unexpected(WireError::truncated());
    const std::uint8_t tag = payload[0];
    if (!is_fixed_tag(tag)) return Unexpected(WireError::invalid("numarray tag"));
    const std::size_t width = dtype_width(tag);
    // The tag is checked before its width is used, so the divisor is never 0. An F64 payload of 17
    // bytes passes, with 2 elements of 8 bytes each.
    if ((payload.size() - 1) % width != 0) return Unexpected(WireError::invalid("numarray block length"));
    return NumArrayView{payload.subspan(1), static_cast<DType>(tag), width};
}

template Result<Value, WireError> num_array<std::uint8_t>(std::span<const std::uint8_t>);
template Result<Value, WireError> num_array<std::int8_t>(std::span<const std::int8_t>);
template Result<Value, WireError> num_array<std::uint16_t>(std::span<const std::uint16_t>);
template Result<Value, WireError> num_array<std::int16_t>(std::span<const std::int16_t>);
template Result<Value, WireError> num_array<std::uint32_t>(std::span<const std::uint32_t>);
template Result<Value, WireError> num_array<std::int32_t>(std::span<const std::int32_t>);
template Result<Value, WireError> num_array<std::uint64_t>(std::span<const std::uint64_t>);
template Result<Value, WireError> num_array<std::int64_t>(std::span<const std::int64_t>);
template Result<Value, WireError> num_array<float>(std::span<const float>);
template Result<Value, WireError> num_array<double>(std::span<const double>);
template Result<Value, WireError> num_array<bool>(std::span<const bool>);
template Result<Value, WireError> num_array<U256Bytes>(std::span<const U256Bytes>);

}  // namespace qzfastobjects::typed
