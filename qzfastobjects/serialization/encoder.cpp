// encode_value: every Value variant in its one wire form, into a caller's Bytes or into a
// scratch buffer.

#include "qzfastobjects/serialization/encoder.hpp"

#include "qzfastobjects/serialization/ext_code.hpp"
#include "qzfastobjects/serialization/out_buffer.hpp"
#include "qzfastobjects/serialization/scratch_buffer.hpp"
#include "qzfastobjects/serialization/timestamp_form.hpp"
#include "qzfastobjects/serialization/wire_forms.hpp"

namespace qzfastobjects::serialization {
namespace {

using Status = Result<void, MsgpackError>;

// Wraps an error as a failed Status so that each refusal takes a single return.
Status fail(MsgpackError error) { return Unexpected(error); }

// Declared ahead because encode_array, encode_map and encode_boxed call back into it.
template <class Sink>
Status encode_into(const Value& value, Sink& out, std::size_t depth);

// Claims room for the largest header, lets put_length write the form it picks, and commits only up
// to the end it returns.
template <class Sink>
void put_header(Sink& out, const wire::LengthForms& forms, std::uint32_t n) {
    out.commit(wire::put_length(out.claim(wire::kMaxHeader), forms, n));
}

template <class Sink>
void put_ext_header(Sink& out, std::uint8_t code, std::uint32_t length) {
    out.commit(wire::put_ext_header(out.claim(wire::kMaxHeader), code, length));
}

// The length check comes before the cast to uint32_t, so a size of 2^32 or more is refused rather
// than written with a wrapped length. A single claim covers both the header and the n payload
// bytes, so the copy needs no second room check.
template <class Sink>
Status encode_bytes(Sink& out, const wire::LengthForms& forms, const void* data, std::size_t n) {
    if (n > wire::kMaxWireLength) return fail(MsgpackError::InvalidValue);
    std::uint8_t* p = wire::put_length(out.claim(wire::kMaxHeader + n), forms, static_cast<std::uint32_t>(n));
    // memcpy is skipped for an empty payload, so the pointer of an empty container is never passed
    // to it.
    if (n != 0) std::memcpy(p, data, n);
    out.commit(p + n);
    return {};
}

// The header and the payload take two separate claims, so the payload is copied as-is after the
// header.
template <class Sink>
Status encode_ext(Sink& out, std::uint8_t code, const Bytes& payload) {
    if (payload.size() > wire::kMaxWireLength) return fail(MsgpackError::InvalidValue);
    put_ext_header(out, code, static_cast<std::uint32_t>(payload.size()));
    out.append(payload.data(), payload.size());
    return {};
}

template <class Sink>
Status encode_array(const Array& items, Sink& out, std::size_t depth) {
    // The depth check runs before the header, so a refused container writes nothing at this level.
    // With depth starting at 0, 512 nested containers pass and the 513th, at depth 512, is
    // refused.
    if (depth >= kMaxEncodeDepth) return fail(MsgpackError::RecursionLimit);
    if (items.size() > wire::kMaxWireLength) return fail(MsgpackError::InvalidValue);
    put_header(out, wire::kArrayForms, static_cast<std::uint32_t>(items.size()));
    // Each item is encoded one level deeper; the first failure returns at once, leaving the bytes
    // already written in out.
    for (const Value& item : items) QZ_TRY(encode_into(item, out, depth + 1));
    return {};
}

template <class Sink>
Status encode_map(const Map& pairs, Sink& out, std::size_t depth) {
    if (depth >= kMaxEncodeDepth) return fail(MsgpackError::RecursionLimit);
    if (pairs.size() > wire::kMaxWireLength) return fail(MsgpackError::InvalidValue);
    put_header(out, wire::kMapForms, static_cast<std::uint32_t>(pairs.size()));
    for (const auto& [key, item] : pairs) {
        // Key and value alternate, key first, for each pair in map order.
        QZ_TRY(encode_into(key, out, depth + 1));
        QZ_TRY(encode_into(item, out, depth + 1));
    }
    return {};
}

template <class Sink>
Status encode_timestamp(const Timestamp& ts, Sink& out) {
    // The nanos bound is checked before anything is claimed, so a refused timestamp writes
    // nothing.
    if (ts.nanos > kMaxTimestampNanos) return fail(MsgpackError::InvalidValue);
    out.commit(put_timestamp(out.claim(kMaxTimestampSize), ts));
    return {};
}

// The inner value's length decides the header, so it is encoded on its own first.
template <class Sink>
Status encode_boxed(const Boxed& boxed, Sink& out, std::size_t depth) {
    if (depth >= kMaxEncodeDepth) return fail(MsgpackError::RecursionLimit);
    Bytes inner;
    {
        // The inner OutBuffer lives only inside this block. Its destructor trims inner to the
        // bytes actually written before encode_ext reads inner's size, so the zero-filled room
        // ahead is not counted as payload.
        OutBuffer inner_out(inner);
        QZ_TRY(encode_into(*boxed.inner, inner_out, depth + 1));
    }
    // The inner encoding becomes the payload of an ext with code kBoxed, so the 2^32 length limit
    // of encode_ext applies to it.
    return encode_ext(out, ext_code::kBoxed, inner);
}

template <class Sink>
Status encode_scalar(const Value& value, Sink& out) {
    // One claim of kMaxHeader bytes serves whichever scalar form is written below. encode_into
    // sends here only the kinds without a case of their own; any of those that is not Nil, Bool,
    // Int or UInt is read as a double.
    std::uint8_t* p = out.claim(wire::kMaxHeader);
    switch (value.kind()) {
        case Kind::Nil: p = wire::put_nil(p); break;
        case Kind::Bool: p = wire::put_bool(p, *value.get_if<bool>()); break;
        case Kind::Int: p = wire::put_int(p, *value.get_if<std::int64_t>()); break;
        case Kind::UInt: p = wire::put_uint(p, value.get_if<UInt>()->value); break;
        default: p = wire::put_float(p, *value.get_if<double>()); break;
    }
    out.commit(p);
    return {};
}

template <class Sink>
Status encode_u256(const U256& id, Sink& out) {
    // A U256 is always written as a fixed kU256Size block taken from its bytes.
    out.commit(wire::put_u256(out.claim(wire::kU256Size), id.bytes.data()));
    return {};
}

template <class Sink>
Status encode_into(const Value& value, Sink& out, std::size_t depth) {
    // Only containers and boxes pass depth on, so leaves never count toward the nesting limit.
    switch (value.kind()) {
        case Kind::Str: {
            const std::string& text = value.get_if<Str>()->text;
            return encode_bytes(out, wire::kStrForms, text.data(), text.size());
        }
        case Kind::Bin: {
            const Bytes& bytes = value.get_if<Bin>()->bytes;
            return encode_bytes(out, wire::kBinForms, bytes.data(), bytes.size());
        }
        case Kind::Array: return encode_array(*value.get_if<Array>(), out, depth);
        case Kind::Map: return encode_map(*value.get_if<Map>(), out, depth);
        case Kind::Timestamp: return encode_timestamp(*value.get_if<Timestamp>(), out);
        case Kind::Ext: {
            const Ext& ext = *value.get_if<Ext>();
            // Ext codes are stored as uint8_t, while a written ext code must be 0 to 127, so 128
            // to 255 are refused before any byte is written.
            if (ext.code > 127) return fail(MsgpackError::InvalidValue);
            return encode_ext(out, ext.code, ext.payload);
        }
        // A BigInt is written as an ext with code kBigInt whose payload is its bytes, unchanged.
        case Kind::BigInt: return encode_ext(out, ext_code::kBigInt, value.get_if<BigInt>()->bytes);
        case Kind::U256: return encode_u256(*value.get_if<U256>(), out);
        case Kind::Boxed: return encode_boxed(*value.get_if<Boxed>(), out, depth);
        default: return encode_scalar(value, out);
    }
}

}  // namespace

Result<void, MsgpackError> encode_value(const Value& value, Bytes& out, std::size_t depth) {
    // The OutBuffer's destructor runs on return and trims out to the bytes written, on success and
    // on error alike.
    OutBuffer buffer(out);
    return encode_into(value, buffer, depth);
}

Result<void, MsgpackError> encode_value(const Value& value, ScratchBuffer& out, std::size_t depth) {
    // Writes straight into the scratch buffer, after whatever it already holds.
    return encode_into(value, out, depth);
}

}  // namespace qzfastobjects::serialization
