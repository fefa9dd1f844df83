// fdmap over arbitrary bytes: the check, the whole-map decoder (followed down nested levels
// the way the Python conversion follows them), the field editor and the path editor. Every
// field edit of a map the check accepts must succeed, every successful edit of it must give
// a map the check accepts, and on such a map the splice and the level-by-level rebuild must
// agree byte for byte, or fail alike. (The check steps over values without decoding them,
// so an accepted map may still hold a value the decoder refuses, such as a reserved
// extension code, or a nested key that is not UTF-8, which a path edit meets.)

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "qzfastobjects/fdmap/fdmap.hpp"
#include "qzfastobjects/serialization/encoder.hpp"
#include "qzfastobjects/serialization/ext_code.hpp"

using namespace qzfastobjects;
using namespace qzfastobjects::fdmap;
using serialization::Value;

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

bool valid(common::ByteSpan ext_bytes) {
    const auto payload = fdmap_ext_payload(ext_bytes);
    return payload && validate_fdmap(*payload).has_value();
}

// Decodes nested fdmaps found as values (also inside arrays and maps), carrying the level.
void decode_all(common::ByteSpan payload, FdmapDecodeContext context);

void visit(const Value& value, FdmapDecodeContext context) {
    if (const auto* ext = value.get_if<serialization::Ext>(); ext && ext->code == serialization::ext_code::kFdmap) {
        decode_all(ext->payload, context.nested());
    } else if (const auto* items = value.get_if<serialization::Array>()) {
        for (const Value& item : *items) visit(item, context);
    } else if (const auto* pairs = value.get_if<serialization::Map>()) {
        for (const auto& [k, v] : *pairs) visit(v, context);
    }
}

void decode_all(common::ByteSpan payload, FdmapDecodeContext context) {
    const auto decoded = decode_fdmap_entries(payload, context);
    if (decoded) visit(*decoded, context);
}

common::Bytes as_ext(common::ByteSpan payload) {
    common::Bytes out;
    if (payload.size() > 0xFFFFFFFFu) return out;
    serialization::write_ext_header(out, serialization::ext_code::kFdmap, payload.size());
    common::append(out, payload);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // The first byte picks the path; the rest is the payload.
    const std::uint8_t selector = data[0];
    const common::ByteSpan payload(data + 1, size - 1);

    const bool accepted = validate_fdmap(payload).has_value();
    decode_all(payload, {});

    static constexpr std::string_view kNames[] = {"a", "b", "", "x", "1"};
    const std::string_view first = kNames[selector % 5];
    const Value value(std::in_place_type<std::int64_t>, static_cast<std::int64_t>(selector) * 1000);

    FdmapEditor editor(payload);
    editor.set(std::string(first), value);
    const auto edited = std::move(editor).apply();
    if (accepted) check(edited.has_value() && valid(*edited));

    const common::Bytes ext = as_ext(payload);
    const std::vector<std::string_view> path = {first, kNames[(selector / 5) % 5], kNames[(selector / 25) % 5]};
    const std::span<const std::string_view> segments(path.data(), 2 + (selector >> 7));
    const auto fast = fdmap_set_path(ext, segments, value);
    if (accepted) {
        const auto general = set_path_fdmap_level(ext, segments, value);
        check(fast.has_value() == general.has_value());
        if (fast) check(valid(*fast) && *fast == *general);
        else check(fast.error() == general.error());
    }
    return 0;
}
