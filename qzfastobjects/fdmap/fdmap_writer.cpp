/*
 * Implements the fdmap writers. Each writer describes its entries as a layout, either separate
 * slices or encodings back to back with their ends, and passes it to write_fdmap. write_fdmap
 * measures every entry, then writes the count, the keys with their offsets, and the value region
 * in one pass. Maps given as values are first encoded key then value into one buffer, with the end
 * of each noted, so that EncodedLayout can cut them back out.
 */
#include "qzfastobjects/fdmap/fdmap_writer.hpp"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <limits>
#include <vector>

#include "qzfastobjects/common/quic_varint.hpp"
#include "qzfastobjects/serialization/encoder.hpp"
#include "qzfastobjects/serialization/ext_code.hpp"
#include "qzfastobjects/serialization/wire_forms.hpp"

namespace qzfastobjects::fdmap {
namespace {

// This is the largest payload an extension header can state; begin refuses longer payloads only
// when it writes a header.
inline constexpr std::uint64_t kMaxPayload = std::numeric_limits<std::uint32_t>::max();

// Room for `more` bytes after what `out` holds. The capacity at least doubles when it must
// grow, so maps written one after another into one buffer cost linear time.
void reserve_more(Bytes& out, std::uint64_t more) {
    // Example: size 90, capacity 100 and more 30 give max(120, 200), so 200 bytes are reserved.
    if (out.capacity() - out.size() >= more) return;
    out.reserve(std::max(out.size() + static_cast<std::size_t>(more), 2 * out.capacity()));
}

// Each entry's key and value are separate slices, so the region is put one value at a time.
struct SlicesLayout {
    std::span<const FdmapSlices> entries;

    std::size_t size() const { return entries.size(); }
    ByteSpan key(std::size_t i) const { return entries[i].key; }
    std::uint64_t value_size(std::size_t i) const { return entries[i].value.size(); }
    template <class Put>
    void region(Put put) const {
        for (const FdmapSlices& entry : entries) put(entry.value);
    }
};

struct EncodedLayout {
    const FdmapEncodedEntries& entries;

    std::size_t size() const { return entries.ends.size() / 2; }
    // Key i starts where value i-1 ended. Example: ends {3, 8, 10, 14} gives key 1 as bytes 8..10
    // and its value as bytes 10..14.
    std::size_t key_start(std::size_t i) const { return i == 0 ? 0 : entries.ends[2 * i - 1]; }
    ByteSpan key(std::size_t i) const {
        return entries.bytes.subspan(key_start(i), entries.ends[2 * i] - key_start(i));
    }
    std::uint64_t value_size(std::size_t i) const { return entries.ends[2 * i + 1] - entries.ends[2 * i]; }
    template <class Put>
    void region(Put put) const {
        for (std::size_t i = 0; i < size(); ++i) put(entries.bytes.subspan(entries.ends[2 * i], value_size(i)));
    }
};

// Each key, then its value, encoded into `encoded`, their ends noted in `ends`.
Result<void, WireError> encode_entries(const Map& entries, Bytes& encoded, std::vector<std::size_t>& ends) {
    ends.reserve(2 * entries.size());
    auto append = [&](const serialization::Value& value) -> Result<void, WireError> {
        auto written = serialization::encode_value(value, encoded, 0);
        if (!written) return Unexpected(fdmap_value_error(written.error()));
        ends.push_back(encoded.size());
        return {};
    };
    for (const auto& [key, value] : entries) {
        QZ_TRY(append(key));
        QZ_TRY(append(value));
    }
    return {};
}

}  // namespace

FdmapPayloadWriter::FdmapPayloadWriter(std::size_t count, ByteSpan stored_count)
    : stored_count_(stored_count),
      count_(count),
      length_(stored_count.empty() ? common::quic_varint_size(count) : stored_count.size()) {}

Result<void, WireError> FdmapPayloadWriter::begin(Bytes& out, bool header) {
    // A length of 0 is a count beyond every QuicVarint.
    if (length_ == 0 || !grow(length_, offset_) || (header && length_ > kMaxPayload))
        return Unexpected(WireError::too_large());
    reserve_more(out, serialization::wire::kMaxHeader + length_);
    if (header) serialization::write_ext_header(out, serialization::ext_code::kFdmap, static_cast<std::size_t>(length_));
    const std::size_t start = out.size();
    // at_ and end_ are taken only after the resize, since growing out may move its data.
    out.resize(start + static_cast<std::size_t>(length_));
    at_ = out.data() + start;
    end_ = out.data() + out.size();
    if (stored_count_.empty()) at_ = common::put_quic_varint(at_, count_);
    else put(stored_count_);
    // offset_ restarts at 0, so put_key writes each offset from the start of the value region.
    offset_ = 0;
    return {};
}

Result<Bytes, WireError> encode_fdmap_payload(const Map& entries) {
    Bytes encoded;
    std::vector<std::size_t> ends;
    QZ_TRY(encode_entries(entries, encoded, ends));
    Bytes payload;
    QZ_TRY(write_fdmap(EncodedLayout{{encoded, ends}}, payload, false));
    return payload;
}

Result<void, WireError> encode_fdmap_ext(const Map& entries, Bytes& out) {
    Bytes encoded;
    std::vector<std::size_t> ends;
    QZ_TRY(encode_entries(entries, encoded, ends));
    return write_fdmap_ext_from_encoded({encoded, ends}, out);
}

Result<void, WireError> write_fdmap_ext_from_slices(std::span<const FdmapSlices> entries, Bytes& out) {
    return write_fdmap_ext(SlicesLayout{entries}, out);
}

Result<void, WireError> write_fdmap_ext_from_encoded(const FdmapEncodedEntries& entries, Bytes& out) {
    return write_fdmap_ext(EncodedLayout{entries}, out);
}

}  // namespace qzfastobjects::fdmap
