// DictView over arbitrary bytes: construction, lookups, key listing and path descent must
// stay inside the input, and every found value must be one whole value inside the bytes.
// Over an fdmap that the whole-map decoder reads, a lookup finds what the decoder found.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <optional>
#include <string_view>

#include "qzfastobjects/fdmap/decode_fdmap.hpp"
#include "qzfastobjects/serialization/encoder.hpp"
#include "qzfastobjects/serialization/decoder.hpp"
#include "qzfastobjects/typed/dict_view.hpp"

using namespace qzfastobjects;
using namespace qzfastobjects::typed;

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

bool inside(common::ByteSpan part, common::ByteSpan whole) {
    return part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size();
}

// The value under the first string key `key` of a decoded map, encoded (so that a NaN
// equals itself); none when no key matches.
std::optional<common::Bytes> decoded_field(const serialization::Map& pairs, std::string_view key) {
    for (const auto& [k, v] : pairs) {
        if (const auto* text = k.get_if<serialization::Str>(); text && text->text == key) {
            common::Bytes out;
            if (!serialization::encode_value(v, out, 0)) return common::Bytes{0xC1};
            return out;
        }
    }
    return std::nullopt;
}

void agree_with_decoder(const DictView& view, std::string_view key) {
    if (view.form() != DictView::Form::Fdmap) return;
    const auto decoded = fdmap::decode_fdmap_entries(view.bytes());
    if (!decoded) return;
    const auto expected = decoded_field(decoded->as<serialization::Map>(), key);
    const auto found = dict_view_lookup(view, key);
    check(found.has_value() && found->has_value() == expected.has_value());
    if (!expected || *expected == common::Bytes{0xC1}) return;
    std::size_t pos = 0;
    const common::ByteSpan bytes = **found;
    const auto value = serialization::decode_value(bytes.data(), bytes.size(), pos);
    common::Bytes got;
    check(value.has_value() && serialization::encode_value(*value, got, 0).has_value() && got == *expected);
}

void probe(const DictView& view, common::ByteSpan input, int levels) {
    std::string first_key;
    DictViewIter iter = dict_view_iter(view);
    for (int n = 0; n < 64; ++n) {
        const auto key = dict_view_next_key(iter);
        if (!key) break;
        check(inside(common::as_bytes(*key), input) || key->empty());
        if (n == 0) first_key = *key;
    }
    for (std::string_view key : {std::string_view(first_key), std::string_view("a"), std::string_view("")}) {
        agree_with_decoder(view, key);
        const auto found = dict_view_lookup(view, key);
        if (!found || !*found) continue;
        const common::ByteSpan value = **found;
        check(!value.empty() && inside(value, input));
        std::size_t end = 0;
        check(serialization::skip_value(value.data(), value.size(), end).has_value() && end == value.size());
        if (levels > 0) {
            if (const auto next = dict_view_new(value)) probe(*next, input, levels - 1);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const common::ByteSpan input(data, size);
    if (const auto view = dict_view_new(input)) {
        check(size == 0 || inside(view->bytes(), input));
        probe(*view, input, 3);
    }
    // The bytes taken as a bare fdmap payload or map, as a caller holding a view would.
    probe(DictView(DictView::Form::Fdmap, input), input, 1);
    probe(DictView(DictView::Form::MsgpackMap, input), input, 1);
    return 0;
}
