// The branch-free int forms against wire_forms.hpp: the same bytes at every width boundary
// of both signs, and nothing written past the form but inside the room it asks for.

#include "qzpyobjects/conversion/flat_int_forms.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace qzpyobjects::conversion {
namespace {

namespace wire = qzfastobjects::serialization::wire;
using Room = std::array<std::uint8_t, wire::kMaxHeader>;

std::vector<std::uint64_t> boundaries() {
    std::vector<std::uint64_t> values{0, 1, 31, 32, 33, 127, 128, 255, 256};
    for (unsigned bits = 1; bits < 64; ++bits) {
        const std::uint64_t edge = std::uint64_t{1} << bits;
        for (std::uint64_t v : {edge - 1, edge, edge + 1}) {
            values.push_back(v);
            values.push_back(0 - v);  // the negatives, and the unsigned values near 2^64
        }
    }
    values.push_back(~std::uint64_t{0});
    return values;
}

template <class Flat, class Wire>
void expect_same(std::uint64_t v, Flat flat, Wire reference) {
    Room got{}, want{};
    const auto got_size = flat(got.data()) - got.data();
    const auto want_size = reference(want.data()) - want.data();
    ASSERT_EQ(got_size, want_size) << v;
    EXPECT_TRUE(std::equal(got.begin(), got.begin() + got_size, want.begin())) << v;
}

TEST(FlatIntForms, SameBytesAsTheWireForms) {
    for (std::uint64_t v : boundaries()) {
        const auto s = static_cast<std::int64_t>(v);
        expect_same(v, [s](std::uint8_t* p) { return put_int_flat(p, s); },
                    [s](std::uint8_t* p) { return wire::put_int(p, s); });
        expect_same(v, [v](std::uint8_t* p) { return put_uint_flat(p, v); },
                    [v](std::uint8_t* p) { return wire::put_uint(p, v); });
    }
}

}  // namespace
}  // namespace qzpyobjects::conversion
