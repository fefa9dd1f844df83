/*
 * Tests num_array and numarray_header. num_array wraps a span of numbers into a kNumArray
 * extension whose payload is one tag byte followed by the elements in little-endian order.
 * numarray_header reads that payload back as a tag, a count and per-element byte slices. Writer
 * results are spelled through ext_hex, and a fixture over reserved address space checks the size
 * ceiling without touching gigabytes of memory.
 */
#include "qzfastobjects/typed/numarray.hpp"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <limits>
#include <vector>

#include "qzfastobjects/serialization/ext_code.hpp"
#include "qzfastobjects/typed/le_elements.hpp"
#include "typed_test_support.hpp"

namespace qzfastobjects::typed {
namespace {

using serialization::ext_code::kNumArray;
using testing::error_of;
using testing::ext_hex;
using testing::hex;
using testing::to_hex;

// Takes the vector by value so braced lists can be passed in directly.
template <class T>
std::string num_hex(std::vector<T> elements) {
    return ext_hex(num_array<T>(std::span<const T>(elements.data(), elements.size())), kNumArray);
}

// The tags run 00 to 0B in the order u8, i8, u16, i16, u32, i32, u64, i64, f32, f64, bool, U256.
// An empty array is the tag alone.
TEST(NumArrayWriter, WritesTagThenLittleEndianElements) {
    EXPECT_EQ(num_hex<std::uint16_t>({1, 2}), "02 01 00 02 00");
    EXPECT_EQ(num_hex<std::uint16_t>({}), "02");
    EXPECT_EQ(num_hex<std::uint8_t>({0, 255}), "00 00 FF");
    EXPECT_EQ(num_hex<std::int8_t>({-1, 1}), "01 FF 01");
    EXPECT_EQ(num_hex<std::int16_t>({-2}), "03 FE FF");
    EXPECT_EQ(num_hex<std::uint32_t>({0x01020304}), "04 04 03 02 01");
    EXPECT_EQ(num_hex<std::int32_t>({-1}), "05 FF FF FF FF");
    EXPECT_EQ(num_hex<std::uint64_t>({0x0102030405060708ull}), "06 08 07 06 05 04 03 02 01");
    EXPECT_EQ(num_hex<std::int64_t>({std::numeric_limits<std::int64_t>::min()}), "07 00 00 00 00 00 00 00 80");
    EXPECT_EQ(num_hex<float>({1.0f}), "08 00 00 80 3F");
    EXPECT_EQ(num_hex<double>({-2.0}), "09 00 00 00 00 00 00 00 C0");
    EXPECT_EQ(num_hex<U256Bytes>({}), "0B");
}

// Bools are written as 0 or 1, while a U256 is its 32 bytes copied in order, making a 33-byte
// payload for one element.
TEST(NumArrayWriter, BoolsAreZeroOrOneAndU256IsCopiedRaw) {
    const bool flags[] = {true, false, true};
    EXPECT_EQ(ext_hex(num_array<bool>(flags), kNumArray), "0A 01 00 01");
    U256Bytes id{};
    for (std::size_t i = 0; i < id.size(); ++i) id[i] = static_cast<std::uint8_t>(i);
    const auto result = num_array<U256Bytes>(std::span<const U256Bytes>(&id, 1));
    ASSERT_TRUE(result.has_value());
    const auto& payload = result->as<serialization::Ext>().payload;
    ASSERT_EQ(payload.size(), 33u);
    EXPECT_EQ(payload[0], 0x0b);
    EXPECT_TRUE(std::equal(id.begin(), id.end(), payload.begin() + 1));
}

TEST(NumArrayWriter, FromWireOrderBytes) {
    // Raw bytes are taken as already in wire order, so a bool byte 07 stays 07. U16 needs whole
    // 2-byte elements, and Str is refused because it has no fixed width.
    EXPECT_EQ(ext_hex(num_array_from_le_bytes(DType::Bool, hex("01 00 07")), kNumArray), "0A 01 00 07");
    EXPECT_EQ(ext_hex(num_array_from_le_bytes(DType::U16, hex("01 00")), kNumArray), "02 01 00");
    EXPECT_EQ(error_of(num_array_from_le_bytes(DType::U16, hex("01"))), R"(Invalid("numarray block length"))");
    EXPECT_EQ(error_of(num_array_from_le_bytes(DType::Str, hex("01"))), R"(Invalid("numarray tag"))");
}

// A span over reserved, inaccessible address space: the size check must refuse it before
// touching a single element.
class ReservedSpace : public ::testing::Test {
protected:
    // Covers the largest span below, 2^32 bytes, plus some slack.
    static constexpr std::size_t kSize = (std::size_t{1} << 32) + 64;
    void SetUp() override {
        // PROT_NONE with MAP_NORESERVE only reserves addresses, and any read would fault, so a
        // pass shows the size is judged from the count alone.
        base_ = mmap(nullptr, kSize, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (base_ == MAP_FAILED) GTEST_SKIP() << "no address space for the reservation";
    }
    void TearDown() override {
        // base_ starts as MAP_FAILED, so a skipped SetUp leaves nothing to unmap.
        if (base_ != MAP_FAILED) munmap(base_, kSize);
    }
    template <class T>
    std::span<const T> elements(std::size_t count) {
        return {static_cast<const T*>(base_), count};
    }
    void* base_ = MAP_FAILED;
};

TEST_F(ReservedSpace, OneElementPastTheCeilingIsTooLarge) {
    const std::string too_large = "TooLarge";
    // Each count is the first past the limit. 4294967295 u8 elements plus the tag make 2^32 bytes,
    // and 2^31 u16 elements make 2^32 bytes before the tag; float, int64 and U256 scale the same
    // way by 4, 8 and 32 bytes.
    EXPECT_EQ(error_of(num_array<std::uint8_t>(elements<std::uint8_t>(4294967295ull))), too_large);
    EXPECT_EQ(error_of(num_array<bool>(elements<bool>(4294967295ull))), too_large);
    EXPECT_EQ(error_of(num_array<std::uint16_t>(elements<std::uint16_t>(2147483648ull))), too_large);
    EXPECT_EQ(error_of(num_array<float>(elements<float>(1073741824ull))), too_large);
    EXPECT_EQ(error_of(num_array<std::int64_t>(elements<std::int64_t>(536870912ull))), too_large);
    EXPECT_EQ(error_of(num_array<U256Bytes>(elements<U256Bytes>(134217728ull))), too_large);
    EXPECT_EQ(error_of(num_array_from_le_bytes(DType::U8, elements<std::uint8_t>(4294967295ull))), too_large);
}

TEST(NumArrayHeader, ReturnsElementsAndTag) {
    const auto payload = hex("02 01 00 02 00");
    const auto view = numarray_header(payload);
    ASSERT_TRUE(view.has_value());
    EXPECT_EQ(view->tag, DType::U16);
    EXPECT_EQ(view->size(), 2u);
    EXPECT_EQ(to_hex(view->elements), "01 00 02 00");
    // element(i) is the i-th fixed-width slice, so element(1) of a U16 array is element bytes 2
    // and 3.
    EXPECT_EQ(to_hex(view->element(1)), "02 00");
    const auto tag_only = hex("0B");
    const auto empty = numarray_header(tag_only);
    ASSERT_TRUE(empty.has_value());
    EXPECT_EQ(empty->size(), 0u);
}

TEST(NumArrayHeader, ElementsReadBackToTheirValues) {
    const std::int32_t numbers[] = {-5, 7, std::numeric_limits<std::int32_t>::max()};
    const auto value = num_array<std::int32_t>(numbers);
    ASSERT_TRUE(value.has_value());
    const auto view = numarray_header(value->as<serialization::Ext>().payload);
    ASSERT_TRUE(view.has_value());
    ASSERT_EQ(view->size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(read_le_element<std::int32_t>(view->element(i).data()), numbers[i]);
    const auto f32 = hex("CD CC 8C 3F");
    // These bytes are 1.1f, which widens to the nearest float rather than 1.1, hence the long
    // constant.
    EXPECT_EQ(static_cast<double>(read_le_element<float>(f32.data())), 1.100000023841858);
    const auto flag = hex("07");
    // Any nonzero byte reads as true, not only 01.
    EXPECT_TRUE(read_le_element<bool>(flag.data()));
}

TEST(NumArrayHeader, RefusesDamagedPayloads) {
    struct Case {
        const char* payload;
        const char* error;
    };
    // Tags past 0B are refused, and so is a body that is not whole elements, such as seven bytes
    // for f64 or one byte for U256. An empty payload lacks even the tag.
    const Case cases[] = {
        {"", "Truncated"},
        {"0C", R"(Invalid("numarray tag"))"},
        {"FF 00", R"(Invalid("numarray tag"))"},
        {"09 00 00 00 00 00 00 00", R"(Invalid("numarray block length"))"},
        {"0B 00", R"(Invalid("numarray block length"))"},
        {"02 01", R"(Invalid("numarray block length"))"},
    };
    for (const Case& c : cases) EXPECT_EQ(error_of(numarray_header(hex(c.payload))), c.error) << c.payload;
}

}  // namespace
}  // namespace qzfastobjects::typed
