// Hostile bytes through every MessagePack reader: the owned decoder under each option, the
// view decoder, the checking decoder and skip_value must agree with each other, and
// whatever decodes must re-encode (depth permitting) to bytes that decode to the same value;
// the check for encoder form must say yes exactly when that encoding is the input itself.

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "qzfastobjects/serialization/decoder.hpp"
#include "qzfastobjects/serialization/encoder.hpp"
#include "tests/qzfastobjects/serialization/msgpack_test_support.hpp"

namespace {

using namespace qzfastobjects::serialization;

void check(bool ok) {
    if (!ok) std::abort();
}

bool has_nan(const Value& v) {
    if (const double* d = v.get_if<double>()) return std::isnan(*d);
    if (const Array* items = v.get_if<Array>()) {
        for (const Value& item : *items)
            if (has_nan(item)) return true;
    }
    if (const Map* pairs = v.get_if<Map>()) {
        for (const auto& [key, item] : *pairs)
            if (has_nan(key) || has_nan(item)) return true;
    }
    if (const Boxed* boxed = v.get_if<Boxed>()) return has_nan(*boxed->inner);
    return false;
}

bool same(const Value& a, const Value& b) { return a == b || (has_nan(a) && has_nan(b)); }

void round_trip(const Value& value, DecodeOptions options) {
    Bytes bytes;
    auto status = encode_value(value, bytes, 0);
    if (!status) {
        // Decoding allows deeper nesting than encoding; nothing else may be refused.
        check(status.error() == MsgpackError::RecursionLimit);
        return;
    }
    std::size_t len = 0;
    check(encoded_len(value, 0, len).has_value() && len == bytes.size());
    std::size_t pos = 0;
    auto again = decode_value(bytes.data(), bytes.size(), pos, options);
    check(again.has_value() && pos == bytes.size());
    check(same(*again, value));
    Bytes twice;
    check(encode_value(*again, twice, 0).has_value() && twice == bytes);
}

// The bytes are said to be in encoder form exactly when encoding their value gives them
// back; the verdict comes with the checking decoder's, error for error.
void encoder_form(const Result<Value, MsgpackError>& exact, const std::uint8_t* data, std::size_t size) {
    const auto form = check_value_encoder_form({data, size});
    check(form.has_value() == exact.has_value());
    if (!exact) {
        check(form.error() == exact.error());
        return;
    }
    const auto again = encode_value_to_vec(*exact);
    const bool gives_them_back = again && again->size() == size && std::equal(again->begin(), again->end(), data);
    check(*form == gives_them_back);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::size_t skip_pos = 0;
    auto skipped = skip_value(data, size, skip_pos, 1);

    for (bool raw_str : {false, true}) {
        for (bool ext_as_bin : {false, true}) {
            std::size_t pos = 0;
            auto owned = decode_value(data, size, pos, {.raw_str = raw_str, .ext_as_bin = ext_as_bin});
            if (!owned) continue;  // skip_value checks less, so it may still succeed
            check(skipped.has_value() && skip_pos == pos);
            round_trip(*owned, {.raw_str = raw_str, .ext_as_bin = ext_as_bin});

            if (!ext_as_bin) continue;
            std::size_t view_pos = 0;
            auto view = decode_value_view(data, size, view_pos, raw_str);
            check(view.has_value() && view_pos == pos);
            check(same(qzfastobjects::serialization::testing::to_value(*view), *owned));
        }
    }
    std::size_t view_pos = 0;
    (void)decode_value_view(data, size, view_pos, false);
    for (bool raw_str : {false, true}) {
        // The checking decoder's verdict is decode_value_exact's, error for error.
        auto exact = decode_value_exact({data, size}, raw_str);
        auto checked = check_value_exact({data, size}, raw_str);
        check(exact.has_value() == checked.has_value());
        if (!exact) check(exact.error() == checked.error());
        if (!raw_str) encoder_form(exact, data, size);
    }
    (void)decode_typed_value({data, size});
    return 0;
}
