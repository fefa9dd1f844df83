// DictView over arbitrary bytes: construction, lookups, key listing and path descent must
// stay inside the input, and every found value must be one whole value inside the bytes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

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
