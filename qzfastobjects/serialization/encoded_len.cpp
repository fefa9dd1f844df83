// encoded_len: the byte count encode_value would write, computed without writing, so a
// writer can reserve its output exactly.

#include "qzfastobjects/serialization/encoder.hpp"
#include "qzfastobjects/serialization/timestamp_form.hpp"
#include "qzfastobjects/serialization/wire_forms.hpp"

namespace qzfastobjects::serialization {
namespace {

using Status = Result<void, MsgpackError>;

// Wraps an error as a failed Status so that each refusal takes a single return.
Status fail(MsgpackError error) { return Unexpected(error); }

// Handles the kinds that encoded_len sends to its default branch: Array, Map, and otherwise Boxed.
// The depth check mirrors encode_array, encode_map and encode_boxed, so both refuse the same
// nesting. Containers at depth 0 to 511 are counted; one at depth 512 returns RecursionLimit.
Status container_len(const Value& value, std::size_t depth, std::size_t& total) {
    if (depth >= kMaxEncodeDepth) return fail(MsgpackError::RecursionLimit);
    if (const Array* items = value.get_if<Array>()) {
        total += wire::length_size(wire::kArrayForms, items->size());
        // Items sit one level deeper, and each adds its own size to the same running total.
        for (const Value& item : *items) QZ_TRY(encoded_len(item, depth + 1, total));
        return {};
    }
    if (const Map* pairs = value.get_if<Map>()) {
        total += wire::length_size(wire::kMapForms, pairs->size());
        for (const auto& [key, item] : *pairs) {
            QZ_TRY(encoded_len(key, depth + 1, total));
            QZ_TRY(encoded_len(item, depth + 1, total));
        }
        return {};
    }
    // A boxed value is an ext whose header size depends on the inner length, so the inner size is
    // summed on its own first. For an inner encoding of 10 bytes, total grows by
    // ext_header_size(10) plus 10.
    std::size_t inner = 0;
    QZ_TRY(encoded_len(*value.get_if<Boxed>()->inner, depth + 1, inner));
    total += wire::ext_header_size(inner) + inner;
    return {};
}

}  // namespace

// Lengths of 2^32 or more are not refused here; encode_value refuses them.
Result<void, MsgpackError> encoded_len(const Value& value, std::size_t depth, std::size_t& total) {
    // Each case adds what the encoder writes for that kind. The encoder's refusals for timestamp
    // nanos and ext codes are repeated here, so the length and the encoding fail on the same
    // values.
    switch (value.kind()) {
        case Kind::Nil:
        case Kind::Bool: total += 1; return {};
        case Kind::Int: total += wire::int_size(*value.get_if<std::int64_t>()); return {};
        case Kind::UInt: total += wire::uint_size(value.get_if<UInt>()->value); return {};
        // A float is always counted as 9 bytes, the float64 form.
        case Kind::Float: total += 9; return {};
        case Kind::Str: {
            const std::size_t n = value.get_if<Str>()->text.size();
            total += wire::length_size(wire::kStrForms, n) + n;
            return {};
        }
        case Kind::Bin: {
            const std::size_t n = value.get_if<Bin>()->bytes.size();
            total += wire::length_size(wire::kBinForms, n) + n;
            return {};
        }
        case Kind::Timestamp: {
            const Timestamp& ts = *value.get_if<Timestamp>();
            // The same bound encode_timestamp checks, and the same error.
            if (ts.nanos > kMaxTimestampNanos) return fail(MsgpackError::InvalidValue);
            total += timestamp_size(ts);
            return {};
        }
        case Kind::Ext: {
            const Ext& ext = *value.get_if<Ext>();
            // Codes 128 to 255 are refused here exactly as encode_into refuses them.
            if (ext.code > 127) return fail(MsgpackError::InvalidValue);
            total += wire::ext_header_size(ext.payload.size()) + ext.payload.size();
            return {};
        }
        case Kind::BigInt: {
            const std::size_t n = value.get_if<BigInt>()->bytes.size();
            total += wire::ext_header_size(n) + n;
            return {};
        }
        // A U256 is always counted as a fixed 35 bytes, whatever its contents.
        case Kind::U256: total += 35; return {};
        default: return container_len(value, depth, total);
    }
}

}  // namespace qzfastobjects::serialization
