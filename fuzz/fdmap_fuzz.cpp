// fdmap over arbitrary bytes: the check, the verifier, the whole-map decoder (followed down
// nested levels the way the Python conversion follows them), the field editor and the path
// editor. The first byte picks the edit and the second how the payload is wrapped for the
// path editor: under its true extension header, under one that declares fewer or more
// bytes than follow, or with stray bytes after the value.
//
// Every map the check accepts is one the verifier accepts; every field edit of a verified
// map must succeed unless the new value cannot be written, and must read back as the old
// entries with that one field set; every successful edit of an accepted map must give a
// map the check accepts; and the splice and the level-by-level rebuild must agree byte for
// byte, or fail alike, on every input (the splice keeps the stored entry count in the width
// it was written, which the rebuild writes in its shortest form). (The check steps over values without decoding them,
// so an accepted map may still hold a value the decoder refuses, such as a reserved
// extension code, or a nested key that is not UTF-8, which a path edit meets.)

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qzfastobjects/common/quic_varint.hpp"
#include "qzfastobjects/fdmap/fdmap.hpp"
#include "qzfastobjects/serialization/encoder.hpp"
#include "qzfastobjects/serialization/ext_code.hpp"

using namespace qzfastobjects;
using namespace qzfastobjects::fdmap;
using serialization::Map;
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

// The payload as the path editor gets it. Mode 0 writes the true header; 1 and 2 declare
// up to four bytes fewer or more than follow (the length field keeps the class the true
// length picks); 3 appends up to four stray bytes.
common::Bytes wrap(common::ByteSpan payload, std::uint8_t mode) {
    common::Bytes out;
    if (payload.size() > 0xFFFF) return out;
    const std::size_t shift = 1 + ((mode >> 2) & 3);
    std::size_t declared = payload.size();
    if ((mode & 3) == 1) declared = declared >= shift ? declared - shift : 0;
    if ((mode & 3) == 2) declared += shift;
    if ((mode & 3) == 0 || (mode & 3) == 3) {
        serialization::write_ext_header(out, serialization::ext_code::kFdmap, payload.size());
    } else if (payload.size() < 0x100 && declared < 0x100) {
        out = {0xC7, static_cast<std::uint8_t>(declared), serialization::ext_code::kFdmap};
    } else {
        out = {0xC8, static_cast<std::uint8_t>(declared >> 8), static_cast<std::uint8_t>(declared),
               serialization::ext_code::kFdmap};
    }
    common::append(out, payload);
    if ((mode & 3) == 3) out.insert(out.end(), shift, static_cast<std::uint8_t>(mode));
    return out;
}

// The same fdmap extension value with its entry count in the shortest form.
common::Bytes with_shortest_count(common::ByteSpan ext) {
    const common::ByteSpan payload = fdmap_ext_payload(ext).value();
    const common::QuicVarint count = common::read_quic_varint(payload).value();
    common::Bytes rebuilt;
    check(common::write_quic_varint(rebuilt, count.value).has_value());
    common::append(rebuilt, payload.subspan(count.length));
    common::Bytes out;
    serialization::write_ext_header(out, serialization::ext_code::kFdmap, rebuilt.size());
    common::append(out, rebuilt);
    return out;
}

// The decoded entries with the first string key `key` given `value`, or the pair appended.
Map with_field(Map entries, std::string_view key, const Value& value) {
    for (auto& [k, v] : entries) {
        if (const auto* text = k.get_if<serialization::Str>(); text && text->text == key) {
            v = value;
            return entries;
        }
    }
    entries.emplace_back(Value(serialization::Str{std::string(key)}), value);
    return entries;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::uint8_t selector = data[0];
    const std::uint8_t wrapping = data[1];
    const common::ByteSpan payload(data + 2, size - 2);

    const bool accepted = validate_fdmap(payload).has_value();
    decode_all(payload, {});

    static constexpr std::string_view kNames[] = {"a", "b", "", "x", "1"};
    const std::string_view first = kNames[selector % 5];
    const Value value(std::in_place_type<std::int64_t>, static_cast<std::int64_t>(selector) * 1000);

    auto verified = verify_fdmap(payload);
    if (accepted) check(verified.has_value() && verified->canonical());
    if (verified) {
        FdmapEditor editor(*verified);
        editor.set(std::string(first), value);
        const auto edited = std::move(editor).apply();
        check(edited.has_value());
        if (accepted) check(valid(*edited));
        // The editor and the decoder read the same entries (compared encoded, so that a NaN
        // equals itself).
        const auto before = decode_fdmap_entries(payload);
        common::Bytes expected;
        if (before &&
            serialization::encode_value(Value(with_field(before->as<Map>(), first, value)), expected, 0).has_value()) {
            const auto after = decode_fdmap_entries(fdmap_ext_payload(*edited).value());
            common::Bytes got;
            check(after.has_value() && serialization::encode_value(*after, got, 0).has_value() && got == expected);
        }
    }

    const common::Bytes ext = wrap(payload, wrapping);
    if (ext.empty()) return 0;
    const std::vector<std::string_view> path = {first, kNames[(selector / 5) % 5], kNames[(selector / 25) % 5]};
    const std::span<const std::string_view> segments(path.data(), 2 + (selector >> 7));
    const auto fast = fdmap_set_path(ext, segments, value);
    const auto general = set_path_fdmap_level(ext, segments, value);
    check(fast.has_value() == general.has_value());
    if (fast) check(with_shortest_count(*fast) == *general);
    else check(fast.error() == general.error());
    if (fast && valid(ext)) check(valid(*fast));
    return 0;
}
