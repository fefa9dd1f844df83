// Every typed-layout reader over arbitrary bytes: headers must refuse or accept without
// reading outside the input, and the one-pass cursors must agree with indexed access.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "qzfastobjects/typed/numarray.hpp"
#include "qzfastobjects/common/quic_varint.hpp"
#include "qzfastobjects/typed/typedmap.hpp"
#include "qzfastobjects/typed/vararray.hpp"

using namespace qzfastobjects;
using namespace qzfastobjects::typed;

namespace {

// Indexed access walks from the start each time, so only a prefix is compared.
constexpr std::uint64_t kCompared = 64;

// Aborting is how a broken property is reported: the fuzzer records the input that reached this
// point as a crash.
void check(bool condition) {
    if (!condition) std::abort();
}

// Two results match only when both are absent, or both point at the same address with the same
// length; equal contents at different places do not count, so the cursor and indexed access must
// resolve to the very same bytes of the input.
bool same(std::optional<ByteSpan> a, std::optional<ByteSpan> b) {
    if (a.has_value() != b.has_value()) return false;
    return !a || (a->data() == b->data() && a->size() == b->size());
}

// An empty part passes whatever its pointer; any other part must start and end inside the input.
void within(ByteSpan input, ByteSpan part) {
    check(part.empty() || (part.data() >= input.data() && part.data() + part.size() <= input.data() + input.size()));
}

// Reads the input as a variable-item array in the sequence or directory layout. It walks the items
// with the cursor, checks the first kCompared of them against indexed access, and keeps copies of
// them. When every item was read, it writes them back in both layouts and reads them again.
void vararray(ByteSpan input, bool directory) {
    const auto view = directory ? vararray_dir_header(input) : vararray_seq_header(input);
    if (!view) return;
    // The header reader must never accept a count larger than the input's byte length.
    check(view->count <= input.size());
    VarArrayCursor cursor(*view);
    std::vector<Bytes> items;
    bool whole = true;
    for (std::uint64_t i = 0; i < view->count; ++i) {
        const auto item = cursor.next();
        // The cursor and indexed access must give the same result for each item, including both
        // failing at the same index.
        if (i < kCompared) check(same(item, vararray_item(*view, i)));
        if (item) {
            within(input, *item);
            items.emplace_back(item->begin(), item->end());
        } else {
            whole = false;
        }
    }
    // Once all items have been read, both the cursor and the index one past the end must give
    // nothing.
    check(!cursor.next().has_value());
    check(!vararray_item(*view, view->count).has_value());
    // A directory that its header accepts must yield every item; only the sequence layout may stop
    // partway.
    if (directory) check(whole);
    if (!whole) return;
    // What was read writes back, and reads back the same, in either layout.
    for (bool as_directory : {false, true}) {
        // Both layouts are written with the kind read from the input, so the items round-trip
        // between the two layouts.
        const auto written = as_directory ? var_array_dir_bytes(view->kind, items) : var_array_seq_bytes(view->kind, items);
        check(written.has_value());
        // The header readers are given the Ext payload, not the whole serialized value.
        const Bytes& payload = written->as<serialization::Ext>().payload;
        const auto again = as_directory ? vararray_dir_header(payload) : vararray_seq_header(payload);
        check(again.has_value() && again->count == items.size());
        VarArrayCursor reread(*again);
        for (const Bytes& expected : items) {
            const auto item = reread.next();
            check(item && Bytes(item->begin(), item->end()) == expected);
        }
    }
}

// Walks one validated region with its cursor and checks each item against indexed access, for
// presence and for bounds inside the input.
void region(ByteSpan input, const TypedRegion& region) {
    TypedRegionCursor cursor(region);
    for (std::uint64_t i = 0; i < region.count; ++i) {
        const auto item = cursor.next();
        if (i < kCompared) check(same(item, typed_region_item(region, i)));
        // A validated region holds every one of its items.
        check(item.has_value());
        within(input, *item);
    }
    check(!cursor.next().has_value());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ByteSpan input(data, size);

    // When the input starts with a QUIC varint, the value must rewrite in at most the same number
    // of bytes (the input may use a wider form than needed) and must read back unchanged.
    if (const auto varint = common::read_quic_varint(input)) {
        check(varint->length <= size);
        Bytes shortest;
        check(common::write_quic_varint(shortest, varint->value).has_value());
        check(shortest.size() <= varint->length);
        check(common::read_quic_varint(shortest)->value == varint->value);
    }

    if (const auto numbers = numarray_header(input)) {
        // The element bytes must hold a whole number of elements.
        check(numbers->elements.size() % numbers->width == 0);
        within(input, numbers->elements);
        const auto rebuilt = num_array_from_le_bytes(numbers->tag, numbers->elements);
        // Rebuilding from the tag and elements must give a payload exactly as long as the input,
        // so an accepted header leaves no bytes uncovered.
        check(rebuilt.has_value() && ByteSpan(rebuilt->as<serialization::Ext>().payload).size() == size);
    }

    vararray(input, false);
    vararray(input, true);

    if (const auto map = typedmap_header(input)) {
        // A map's key region and value region must each hold exactly the map's count of items.
        check(map->keys.count == map->count && map->values.count == map->count);
        region(input, map->keys);
        region(input, map->values);
    }

    // The region check alone, with a tag and a count taken from the input.
    if (size >= 2) {
        // The first byte is the tag, a varint after it is the count, and the region bytes follow.
        // For example, the bytes {t, 0x05, …} give count 5 in a one-byte varint, and the region
        // starts at offset 2.
        const auto count = common::read_quic_varint(input.subspan(1));
        if (count) {
            // The subspan is in range because the varint's length never exceeds the bytes it was
            // read from.
            if (const auto alone = typedmap_region_check(input[0], input.subspan(1 + count->length), count->value))
                region(input, *alone);
        }
    }
    return 0;
}
