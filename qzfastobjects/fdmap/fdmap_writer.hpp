#pragma once
// Writing fdmap payloads and extension values. Every writer produces the canonical form:
// offsets from 0, each the previous one plus the previous value's length, in their
// shortest QuicVarint form, under the shortest extension header. A writer that fails
// leaves the caller's buffer as it was.
//
// write_fdmap_ext lays out every directory; each writer describes its map to it (from
// values, from encoded slices or from encodings back to back, and the path editor from a
// stored map with new bytes spliced into one value).

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <span>

#include "qzfastobjects/common/bytes.hpp"
#include "qzfastobjects/common/quic_varint.hpp"
#include "qzfastobjects/common/short_copy.hpp"
#include "qzfastobjects/fdmap/fdmap_error.hpp"
#include "qzfastobjects/serialization/value.hpp"

namespace qzfastobjects::fdmap {

using common::ByteSpan;
using common::Bytes;
using serialization::Map;

// One entry as bytes: the key and the value, each already one encoded MessagePack value.
struct FdmapSlices {
    ByteSpan key;
    ByteSpan value;
};

// Entries already encoded back to back: key, value, key, value, ... in `bytes`, each one
// MessagePack value; `ends` holds where each key and each value ends (two per entry).
struct FdmapEncodedEntries {
    ByteSpan bytes;
    std::span<const std::size_t> ends;
};

// A payload from (key, value) pairs in order. A key or value the encoder refuses:
// "fdmap msgpack value".
Result<Bytes, WireError> encode_fdmap_payload(const Map& entries);

// Appends one extension value of type 30 holding encode_fdmap_payload(entries). A payload
// of 2^32 bytes or more: TooLarge, here and in the two writers below.
Result<void, WireError> encode_fdmap_ext(const Map& entries, Bytes& out);

// Appends one extension value of type 30 built from encoded slices, whatever offsets the
// map they were cut from had.
Result<void, WireError> write_fdmap_ext_from_slices(std::span<const FdmapSlices> entries, Bytes& out);

// The same from encodings back to back.
Result<void, WireError> write_fdmap_ext_from_encoded(const FdmapEncodedEntries& entries, Bytes& out);

// The payload's pieces in the order they are written; write_fdmap_ext drives it. Sizes
// are measured entry by entry first, so that the caller's buffer grows once and only for
// a map that will fit.
class FdmapPayloadWriter {
public:
    // `stored_count`: the count's bytes as a stored map holds them, for an edit that keeps
    // them; empty: the shortest form of `count`.
    FdmapPayloadWriter(std::size_t count, ByteSpan stored_count);

    // One entry, in directory order. False when an offset would pass 2^62 - 1.
    bool measure(std::size_t key_size, std::uint64_t value_size) {
        return grow(length_, key_size + common::quic_varint_size(offset_)) && grow(offset_, value_size);
    }
    // Once every entry is measured: makes room in `out` and writes the extension header
    // (when `header`) and the count. TooLarge when the payload cannot be written.
    Result<void, WireError> begin(Bytes& out, bool header);
    // Then each key, which is followed by its offset, and then the value region.
    void put_key(ByteSpan key, std::uint64_t value_size) {
        put(key);
        at_ = common::put_quic_varint(at_, offset_);
        offset_ += value_size;
    }
    void put(ByteSpan piece) {
        assert(piece.size() <= static_cast<std::size_t>(end_ - at_));
        common::copy_bytes(at_, piece.data(), piece.size());
        at_ += piece.size();
    }
    // Whether the pieces filled the payload exactly, as the measured sizes promised.
    bool filled() const { return at_ == end_; }

private:
    // Adds `more` to `total`, refusing sums past what a QuicVarint can carry.
    static bool grow(std::uint64_t& total, std::uint64_t more) {
        if (more >= common::kQuicVarintLimit - total) return false;
        total += more;
        return true;
    }

    ByteSpan stored_count_;
    std::size_t count_;
    std::uint64_t length_;
    std::uint64_t offset_ = 0;
    std::uint8_t* at_ = nullptr;
    std::uint8_t* end_ = nullptr;
};

// Appends the map described by `map` (nothing, with TooLarge, when an offset passes 2^62 - 1
// or, with `header`, the payload has 2^32 bytes or more):
//   map.size()         the number of entries;
//   map.key(i)         the bytes of entry i's key, one encoded MessagePack value;
//   map.value_size(i)  the byte length of entry i's value;
//   map.region(put)    calls put(ByteSpan) on pieces that hold the values back to back in
//                      directory order, their lengths adding up to the values'.
template <class Layout>
Result<void, WireError> write_fdmap(const Layout& map, Bytes& out, bool header, ByteSpan stored_count = {}) {
    FdmapPayloadWriter writer(map.size(), stored_count);
    for (std::size_t i = 0; i < map.size(); ++i)
        if (!writer.measure(map.key(i).size(), map.value_size(i))) return Unexpected(WireError::too_large());
    QZ_TRY(writer.begin(out, header));
    for (std::size_t i = 0; i < map.size(); ++i) writer.put_key(map.key(i), map.value_size(i));
    map.region([&](ByteSpan piece) { writer.put(piece); });
    assert(writer.filled() && "a layout's value region matches its value sizes");
    return {};
}

// One extension value of type 30.
template <class Layout>
Result<void, WireError> write_fdmap_ext(const Layout& map, Bytes& out, ByteSpan stored_count = {}) {
    return write_fdmap(map, out, true, stored_count);
}

}  // namespace qzfastobjects::fdmap
