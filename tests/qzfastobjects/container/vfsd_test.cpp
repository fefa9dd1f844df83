/*
 * Checks the VFSD container and its frame list. encode_vfsd_frames writes each VfsdFrame back to
 * back as a MessagePack array of five items: type, name, 32-byte abs_id, updated_ns, and payload
 * or nil. decode_vfsd_frames reads them back, optionally against an expected count. Vfsd::encode
 * puts a header in front of those frames, holding the path, count, times, epoch and a flag byte
 * for compression, and Vfsd::decode reverses it. The tables fix the smallest MessagePack forms,
 * the range of each item, and which fault is reported when several are present.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "container_test_support.hpp"
#include "qzfastobjects/container/parse_header.hpp"
#include "qzfastobjects/container/vfsd.hpp"

namespace qzfastobjects::container {
namespace {

using namespace testing;

// The first updated_ns past the 2^62-1 limit held by both the encoder and the decoder.
constexpr std::uint64_t k2to62 = std::uint64_t{1} << 62;
// The hex of 32 zero bytes, which is how the abs_id of a frame built by frame() below is written.
const std::string kZeroId = to_hex(Bytes(32, 0));

// Leaves abs_id unset; an absent payload is written as nil, not as empty bytes.
VfsdFrame frame(std::uint16_t type, std::string name, std::uint64_t updated_ns,
                std::optional<Bytes> payload = std::nullopt) {
    VfsdFrame f;
    f.frame_type = type;
    f.name = std::move(name);
    f.updated_ns = updated_ns;
    f.payload = std::move(payload);
    return f;
}

Vfsd vfsd_of(std::vector<VfsdFrame> frames) {
    Vfsd v;
    v.path = "/srv";
    // count is taken from the frames so that encode's count check passes; a test that wants the
    // mismatch changes it afterwards.
    v.count = frames.size();
    v.frames = std::move(frames);
    v.version = 1;
    v.created_ns = 10;
    v.updated_ns = 20;
    v.epoch = 3;
    return v;
}

TEST(VfsdFrames, EncodeInTheirSmallestForms) {
    // Type 7 and updated_ns 5 fit positive fixints. 300 and 65535 take uint16 (CD), 200 takes
    // uint8 (CC) since it is above 127, and 2^62-1 takes uint64 (CF). The name is a fixstr (A1),
    // abs_id a bin8 of 32 (C4 20), and the payload nil (C0) or a bin8 (C4 00, C4 01).
    const struct {
        VfsdFrame frame;
        std::string bytes;
    } cases[] = {
        {frame(7, "a", 5), "95 07 A1 61 C4 20 " + kZeroId + " 05 C0"},
        {frame(300, "", 0, Bytes{}), "95 CD 01 2C A0 C4 20 " + kZeroId + " 00 C4 00"},
        {frame(65535, "a", 200, Bytes{0xEE}), "95 CD FF FF A1 61 C4 20 " + kZeroId + " CC C8 C4 01 EE"},
        {frame(1, "b", k2to62 - 1), "95 01 A1 62 C4 20 " + kZeroId + " CF 3F FF FF FF FF FF FF FF C0"},
    };
    for (const auto& c : cases) {
        const auto bytes = encode_vfsd_frames({c.frame});
        ASSERT_TRUE(bytes.has_value()) << c.bytes;
        EXPECT_EQ(to_hex(*bytes), to_hex(hex(c.bytes)));
        // Decoding with an expected count of 1 must give back the very same frame.
        const auto back = decode_vfsd_frames(*bytes, 1);
        ASSERT_TRUE(back.has_value()) << c.bytes;
        EXPECT_EQ(back->at(0), c.frame);
    }
}

TEST(VfsdFrames, WideNamesAndPayloadsTakeTheirHeaders) {
    const Bytes payload(300, 0x5A);
    const std::string name(40, 'n');
    const auto bytes = encode_vfsd_frames({frame(2, name, 0, payload)});
    ASSERT_TRUE(bytes.has_value());
    const std::string hexed = to_hex(*bytes);
    EXPECT_EQ(hexed.substr(0, 15), "95 02 D9 28 6E ");  // str8 for 40 bytes
    EXPECT_NE(hexed.find("00 C5 01 2C 5A 5A"), std::string::npos);  // bin16 for 300 bytes
    // One array header, one type byte, the two-byte str8 header and 40 name bytes, 34 bytes of
    // bin8 abs_id, one byte for updated_ns 0, the three-byte bin16 header and 300 payload bytes.
    EXPECT_EQ(bytes->size(), 1 + 1 + 2 + 40 + 34 + 1 + 3 + 300);
}

TEST(VfsdFrames, KeepAbsentAndEmptyPayloadsApart) {
    const std::vector<VfsdFrame> frames = {frame(1, "x", 1), frame(1, "x", 1, Bytes{})};
    const auto bytes = encode_vfsd_frames(frames);
    ASSERT_TRUE(bytes.has_value());
    // std::nullopt skips the count comparison.
    const auto back = decode_vfsd_frames(*bytes, std::nullopt);
    ASSERT_TRUE(back.has_value());
    ASSERT_EQ(back->size(), 2u);
    EXPECT_FALSE(back->at(0).payload.has_value());
    ASSERT_TRUE(back->at(1).payload.has_value());
    EXPECT_TRUE(back->at(1).payload->empty());
}

TEST(VfsdFrames, RefuseAnUpdateTimeBeyondTheWire) {
    // One frame over the limit fails the whole list, even when a good frame comes before it.
    EXPECT_EQ(error_of(encode_vfsd_frames({frame(1, "ok", 1), frame(1, "late", k2to62)})),
              "Invalid(\"vfsd frame updated_ns exceeds 2^62-1\")");
}

TEST(VfsdFrames, CheckEachItemInOrder) {
    const std::string id = "C4 20 " + kZeroId;
    // 94 and 96 are arrays of four and six items and 81 is a map; DC 00 05 is an array16 of five
    // and is accepted. -1 and 65536 are ints outside 0..65535, while a float, a bool and a uint64
    // above the signed 64-bit range are not ints at all. For updated_ns, CF 40.. is 2^62 and out
    // of range, but CF 80.. is 2^63 and is reported as not an int.
    const struct {
        std::string bytes;
        const char* error;
    } cases[] = {
        {"94 07 A1 61 " + id + " 05", "Invalid(\"VFSD frame must be a tuple/list of 5 items\")"},
        {"96 07 A1 61 " + id + " 05 C0 C0", "Invalid(\"VFSD frame must be a tuple/list of 5 items\")"},
        {"81 01 02", "Invalid(\"VFSD frame must be a tuple/list of 5 items\")"},
        {"07", "Invalid(\"VFSD frame must be a tuple/list of 5 items\")"},
        {"DC 00 05 07 A1 61 " + id + " 05 C0", "ok"},  // any array form of five items
        {"95 FF A1 61 " + id + " 05 C0", "Invalid(\"frame type range\")"},           // -1
        {"95 CE 00 01 00 00 A1 61 " + id + " 05 C0", "Invalid(\"frame type range\")"},  // 65536
        {"95 CB 3F F0 00 00 00 00 00 00 A1 61 " + id + " 05 C0", "Invalid(\"frame type must be int\")"},
        {"95 C3 A1 61 " + id + " 05 C0", "Invalid(\"frame type must be int\")"},
        // Above the signed 64-bit range.
        {"95 CF FF FF FF FF FF FF FF FF A1 61 " + id + " 05 C0", "Invalid(\"frame type must be int\")"},
        {"95 07 C4 01 61 " + id + " 05 C0", "Invalid(\"frame name must be str\")"},
        {"95 07 A1 61 C4 1F " + kZeroId.substr(3) + " 05 C0", "Invalid(\"frame abs_id must be bytes(32)\")"},
        {"95 07 A1 61 D9 20 " + to_hex(Bytes(32, 0x61)) + " 05 C0", "Invalid(\"frame abs_id must be bytes(32)\")"},
        // An extension value is not bytes, whatever its code.
        {"95 07 A1 61 C7 20 14 " + kZeroId + " 05 C0", "Invalid(\"frame abs_id must be bytes(32)\")"},
        {"95 07 A1 61 " + id + " FF C0", "Invalid(\"value must be >= 0\")"},
        {"95 07 A1 61 " + id + " CF 40 00 00 00 00 00 00 00 C0", "Invalid(\"value exceeds 2^62-1\")"},
        {"95 07 A1 61 " + id + " CF 80 00 00 00 00 00 00 00 C0", "Invalid(\"frame updated_ns must be int\")"},
        {"95 07 A1 61 " + id + " A1 35 C0", "Invalid(\"frame updated_ns must be int\")"},
        {"95 07 A1 61 " + id + " 05 A1 61", "Invalid(\"frame payload must be bytes or None\")"},
        {"95 07 A1 61 " + id + " 05 D4 14 00", "Invalid(\"frame payload must be bytes or None\")"},
        // The first faulty item is the one reported.
        {"95 FF C4 00 C0 FF 01", "Invalid(\"frame type range\")"},
        {"95 07 C4 00 C0 FF 01", "Invalid(\"frame name must be str\")"},
        // Faults of the MessagePack itself.
        {"95 07 A1 61 " + id + " 05", "Invalid(\"VFSD payload has trailing incomplete msgpack frame\")"},
        {"95 07 A1", "Invalid(\"VFSD payload has trailing incomplete msgpack frame\")"},
        {"C1", "Invalid(\"bad msgpack payload\")"},
        {"95 07 A2 FF FE " + id + " 05 C0", "Invalid(\"bad msgpack payload\")"},  // name not UTF-8
    };
    for (const auto& c : cases)
        EXPECT_EQ(error_of(decode_vfsd_frames(hex(c.bytes), std::nullopt)), c.error) << c.bytes;
}

TEST(VfsdFrames, CountTheFramesAgainstTheHeader) {
    const Bytes two = encode_vfsd_frames({frame(1, "a", 1), frame(2, "b", 2)}).value();
    // A matching count and no count both accept the two frames; a count one higher or one lower is
    // refused.
    EXPECT_EQ(decode_vfsd_frames(two, 2)->size(), 2u);
    EXPECT_EQ(decode_vfsd_frames(two, std::nullopt)->size(), 2u);
    EXPECT_EQ(error_of(decode_vfsd_frames(two, 3)), "Invalid(\"VFSD payload frame count mismatch\")");
    EXPECT_EQ(error_of(decode_vfsd_frames(two, 1)), "Invalid(\"VFSD payload frame count mismatch\")");
    // A count far beyond what the bytes can hold reserves nothing for it.
    EXPECT_EQ(error_of(decode_vfsd_frames(two, std::uint64_t{1} << 61)),
              "Invalid(\"VFSD payload frame count mismatch\")");
    // A good frame followed by a cut one.
    const std::size_t first = encode_vfsd_frames({frame(1, "a", 1)})->size();
    // The cut falls ten bytes into the second frame. The first frame decodes, and the rest is
    // reported as an incomplete frame, not as a count mismatch.
    const Bytes cut(two.begin(), two.begin() + static_cast<std::ptrdiff_t>(first + 10));
    EXPECT_EQ(error_of(decode_vfsd_frames(cut, 2)), "Invalid(\"VFSD payload has trailing incomplete msgpack frame\")");
    // No bytes with a count of 0 is a valid empty list.
    EXPECT_TRUE(decode_vfsd_frames({}, 0).has_value());
}

TEST(VfsdContainer, EncodesAnEmptyFrameListAsTheHeaderAlone) {
    Vfsd empty = vfsd_of({});
    const auto bytes = empty.encode();
    ASSERT_TRUE(bytes.has_value());
    // type, version 1, flags 0, path "/srv", count 0, created 10, updated 20, epoch 3.
    EXPECT_EQ(to_hex(*bytes), "00 03 01 00 04 2F 73 72 76 00 0A 14 03");
    // With no frames the container is the header alone, and decoding it gives an empty list.
    const auto back = Vfsd::decode(*bytes);
    ASSERT_TRUE(back.has_value());
    EXPECT_TRUE(back->frames.empty());
    EXPECT_EQ(back->path, "/srv");
    EXPECT_EQ(back->epoch, 3u);

    // encode compares count with the number of frames and refuses a header that claims more.
    empty.count = 1;
    EXPECT_EQ(error_of(empty.encode()), "Invalid(\"VFSD frame count mismatch\")");
}

TEST(VfsdContainer, RoundTripsWithAndWithoutCompression) {
    const std::vector<VfsdFrame> frames = {frame(7, "a", 5), frame(300, "notes.txt", 1'700'000'000, Bytes(500, 'x'))};
    // flags is the expected fourth byte of the container. Bit 7 holds the first CompressionInfo
    // field, bit 6 the second, bits 2 to 5 the third and bits 0 to 1 the fourth, so {0, 1, 15, 3}
    // gives 0x40 | 0x3C | 0x03 = 0x7F. With bit 7 clear the other fields are stored but the
    // payload stays plain.
    const struct {
        std::optional<CompressionInfo> given;
        CompressionInfo decoded;
        std::uint8_t flags;
    } cases[] = {
        {std::nullopt, {0, 0, 0, 0}, 0x00},
        {CompressionInfo{0, 0, 0, 0}, {0, 0, 0, 0}, 0x00},
        {CompressionInfo{1, 0, 0, 2}, {1, 0, 0, 2}, 0x82},
        {CompressionInfo{1, 0, 0, 3}, {1, 0, 0, 3}, 0x83},
        {CompressionInfo{0, 1, 15, 3}, {0, 1, 15, 3}, 0x7F},  // on clear: stored as is
    };
    for (const auto& c : cases) {
        Vfsd v = vfsd_of(frames);
        v.compression = c.given;
        const auto bytes = v.encode();
        ASSERT_TRUE(bytes.has_value()) << int(c.flags);
        // Byte 3 follows the two type bytes and the version byte.
        EXPECT_EQ((*bytes)[3], c.flags);
        const auto back = Vfsd::decode(*bytes);
        ASSERT_TRUE(back.has_value()) << int(c.flags);
        // Decoding always gives the compression present.
        v.compression = c.decoded;
        EXPECT_EQ(*back, v) << int(c.flags);
        const std::size_t header_len = parse_header(*bytes)->header_len;
        const Bytes plain = encode_vfsd_frames(frames).value();
        // Compressed output must be shorter than the plain frames, which hold 500 repeated bytes;
        // plain output must equal encode_vfsd_frames byte for byte after the header.
        if (c.decoded.on) EXPECT_LT(bytes->size() - header_len, plain.size());
        else EXPECT_EQ(Bytes(bytes->begin() + header_len, bytes->end()), plain);
    }
}

TEST(VfsdContainer, RefusesCompressionInTheOrderItIsMet) {
    // A first field of 2 and a third field of 16 do not fit their bits, so they give TooLarge
    // before the pretrained map or the algorithm code is looked at.
    const struct {
        CompressionInfo info;
        std::vector<VfsdFrame> frames;
        const char* error;
    } cases[] = {
        {{2, 0, 0, 0}, {frame(1, "a", 1)}, "TooLarge"},
        {{1, 0, 16, 0}, {frame(1, "a", 1)}, "TooLarge"},
        {{1, 1, 0, 0}, {frame(1, "a", 1)}, "Invalid(\"pretrained map compression not implemented\")"},
        {{1, 0, 1, 0}, {frame(1, "a", 1)}, "Invalid(\"unknown compression algorithm code\")"},
        // Frame faults come first.
        {{2, 0, 0, 0}, {frame(1, "a", k2to62)}, "Invalid(\"vfsd frame updated_ns exceeds 2^62-1\")"},
    };
    for (const auto& c : cases) {
        Vfsd v = vfsd_of(c.frames);
        v.compression = c.info;
        EXPECT_EQ(error_of(v.encode()), c.error);
    }
}

TEST(VfsdContainer, DecodesByTheFlagByte) {
    const Bytes frames = encode_vfsd_frames({frame(7, "a", 5)}).value();
    auto container = [&](const char* flags) {
        // Type, version 0, the flag byte, an empty path, count 1, zero times and epoch, then one
        // plain frame.
        Bytes bytes = hex(std::string("00 03 00 ") + flags + " 00 01 00 00 00");
        common::append(bytes, frames);
        return bytes;
    };
    EXPECT_EQ(error_of(Vfsd::decode(container("C2"))), "Invalid(\"pretrained map decompression not implemented\")");
    EXPECT_EQ(error_of(Vfsd::decode(container("86"))), "Invalid(\"unknown compression algorithm code\")");
    EXPECT_EQ(error_of(Vfsd::decode(container("80"))), "Invalid(\"zstd decompression failed\")");
    // 0x40 and 0x7F have bit 7 clear, so the frames are read as plain and only the stored fields
    // come back.
    EXPECT_EQ(Vfsd::decode(container("40"))->compression, (CompressionInfo{0, 1, 0, 0}));
    EXPECT_EQ(Vfsd::decode(container("7F"))->compression, (CompressionInfo{0, 1, 15, 3}));
    EXPECT_EQ(Vfsd::decode(container("00"))->frames.at(0), frame(7, "a", 5));
}

TEST(VfsdContainer, ReportsHeaderFaultsFirst) {
    // A cut header gives Truncated and another type is not VFSD. A path that is not UTF-8 is
    // refused before the C2 flags could fail decompression. A lone nil under count 0 is refused
    // for its shape rather than its count, so the frames are read before the count is compared.
    const struct {
        const char* bytes;
        const char* error;
    } cases[] = {
        {"00 03 00 00 00 01 00 00", "Truncated"},
        {"00 02 00 00 C0", "Invalid(\"not a VFSD container\")"},
        {"00 03 00 C2 02 FF FE 00 00 00 00", "Invalid(\"invalid utf-8\")"},
        {"00 03 00 00 00 01 00 00 00", "Invalid(\"VFSD payload frame count mismatch\")"},
        {"00 03 00 00 00 00 00 00 00 C0", "Invalid(\"VFSD frame must be a tuple/list of 5 items\")"},
    };
    for (const auto& c : cases) EXPECT_EQ(error_of(Vfsd::decode(hex(c.bytes))), c.error) << c.bytes;
}

}  // namespace
}  // namespace qzfastobjects::container
