// TempDataObject: the body held in memory, its wire form, its parsing and the trivial-body
// rule that lets a message go without one.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "qzfastobjects/body/deferred_body.hpp"
#include "qzfastobjects/body/temp_data_object.hpp"
#include "tests/qzfastobjects/body/body_test_support.hpp"

namespace {

using namespace qzfastobjects::body;
using namespace qzfastobjects::body::testing;
namespace serialization = qzfastobjects::serialization;
namespace container = qzfastobjects::container;

// on with level code 2.
const CompressionInfo kZstd2{1, 0, 0, 2};

Value empty_array() { return Value(serialization::Array{}); }
Value empty_map() { return Value(serialization::Map{}); }

// A VFSD with one frame and a count of 1 to match; ToWire raises the count to 2 to get a mismatch.
Vfsd one_frame_vfsd(std::optional<CompressionInfo> compression) {
    container::VfsdFrame frame;
    frame.frame_type = 7;
    frame.name = "a";
    frame.updated_ns = 5;
    frame.payload = Bytes{1, 2, 3};
    Vfsd vfsd;
    vfsd.path = "/p";
    vfsd.frames = {frame};
    vfsd.count = 1;
    vfsd.compression = compression;
    return vfsd;
}

// 3000 bytes in 2048-byte parts take two parts, which matches parts_count; the checksum is a
// default FatChecksum.
container::FatManifestFields two_part_fat(std::optional<CompressionInfo> compression) {
    container::FatManifestFields fields;
    fields.size = 3000;
    fields.part_size = 2048;
    fields.parts_count = 2;
    fields.payload = Bytes(64, 0xAB);
    fields.checksum = container::FatChecksum{};
    fields.compression = compression;
    return fields;
}

TempDataObject raw(const char* spelled) { return TempDataObject::raw(hex(spelled)); }

// Only an STP whose value is nil, [] or {} and whose on bit is clear is trivial; its version and
// other flag bits do not matter. Raw bytes are judged by how they are spelled: only the one-byte
// forms C0, 90 and 80 count, so array16, map16, a trailing byte, a missing value or a cut version
// each make the body non-trivial. Empty, ITP, DMP, VFSD and FAT bodies are not trivial, even a DMP
// holding nil.
TEST(TempDataObject, IsTrivial) {
    const struct Case {
        const char* why;
        TempDataObject body;
        bool trivial;
    } cases[] = {
        {"STP nil", Stp{PackedValue(nil()), 0, std::nullopt}, true},
        {"STP []", Stp{PackedValue(empty_array()), 0, std::nullopt}, true},
        {"STP {}", Stp{PackedValue(empty_map()), 3, std::nullopt}, true},
        {"STP nil, on clear", Stp{PackedValue(nil()), 0, CompressionInfo{0, 1, 0, 0}}, true},
        {"STP nil, compressed", Stp{PackedValue(nil()), 0, kZstd2}, false},
        {"STP empty text", Stp{PackedValue(str("")), 0, std::nullopt}, false},
        {"STP zero", Stp{PackedValue(num(0)), 0, std::nullopt}, false},
        {"STP false", Stp{PackedValue(Value(false)), 0, std::nullopt}, false},
        {"STP [nil]", Stp{PackedValue(Value(serialization::Array{nil()})), 0, std::nullopt}, false},
        {"Raw nil", raw("00 02 00 00 C0"), true},
        {"Raw []", raw("00 02 00 00 90"), true},
        {"Raw {} with a two-byte version", raw("00 02 40 00 00 80"), true},
        {"Raw with an eight-byte version", raw("00 02 C0 00 00 00 00 00 00 05 00 C0"), true},
        {"Raw flag bits other than on", raw("00 02 00 7F C0"), true},
        {"Raw, a byte follows", raw("00 02 00 00 C0 00"), false},
        {"Raw, on set", raw("00 02 00 80 C0"), false},
        {"Raw array16", raw("00 02 00 00 DC 00 00"), false},
        {"Raw map16", raw("00 02 00 00 DE 00 00"), false},
        {"Raw [nil]", raw("00 02 00 00 91 C0"), false},
        {"Raw without value", raw("00 02 00 00"), false},
        {"Raw cut in the version", raw("00 02 C0 00 00 C0"), false},
        {"Raw of another type", raw("00 05 00 00 00 00 C0"), false},
        {"Raw empty", TempDataObject::raw({}), false},
        {"Empty", TempDataObject::empty(), false},
        {"ITP", Itp::make(Interpretator::standard(9), {}), false},
        {"DMP nil", *Dmp::make("s", PackedValue(nil()), 0, std::nullopt, 0), false},
        {"VFSD", one_frame_vfsd(std::nullopt), false},
        {"FAT", *TempDataObject::fat_manifest(two_part_fat(std::nullopt)), false},
    };
    for (const auto& c : cases) EXPECT_EQ(c.body.is_trivial(), c.trivial) << c.why;
}

TEST(TempDataObject, ToWire) {
    // Empty has no wire form.
    const auto none = TempDataObject::empty().to_wire();
    // Empty succeeds with no body rather than failing, and to_bytes succeeds with an empty
    // optional.
    ASSERT_TRUE(none.has_value());
    EXPECT_FALSE(none->has_body());
    EXPECT_EQ(*TempDataObject::empty().to_bytes(), std::nullopt);

    // Raw bytes go out as held: unchecked and not copied.
    const TempDataObject garbage = raw("00 09 FF");
    const auto lent = garbage.to_wire();
    ASSERT_TRUE(lent.has_value());
    // 00 09 names no container type, yet it still goes out lent, at the same address as the held
    // bytes.
    EXPECT_TRUE(lent->is_lent());
    EXPECT_EQ(lent->bytes().data(), garbage.get_if<TempDataObject::Raw>()->bytes.data());
    EXPECT_EQ(**garbage.to_bytes(), hex("00 09 FF"));

    // Containers are encoded; their errors come back unchanged.
    const TempDataObject stp = Stp{PackedValue(nil()), 0, std::nullopt};
    EXPECT_EQ(to_hex(stp.to_wire()->bytes()), "00 02 00 00 C0");
    EXPECT_EQ(to_hex(**stp.to_bytes()), "00 02 00 00 C0");
    // ITP's write-time refusal of standard code 1 comes through to_wire unchanged.
    EXPECT_EQ(error_of(TempDataObject(Itp::make(Interpretator::standard(1), {})).to_wire()),
              invalid("ITP standard code must be >= 2"));
    Vfsd miscounted = one_frame_vfsd(std::nullopt);
    miscounted.count = 2;
    // A count that disagrees with the frames is reported when encoding.
    EXPECT_EQ(error_of(TempDataObject(miscounted).to_bytes()), invalid("VFSD frame count mismatch"));
}

// The first two bytes are a big-endian type code. 0, 7 and 256 (01 00) name no container, and
// fewer than two bytes is truncated. A known type with a bad body fails with that container's own
// error.
TEST(TempDataObject, FromBytes) {
    const struct Case {
        const char* why;
        Bytes bytes;
        std::string result;  // kind or error
    } cases[] = {
        {"empty", {}, WireError::truncated().debug()},
        {"one byte", hex("00"), WireError::truncated().debug()},
        {"type 0", hex("00 00 00 00"), invalid("Invalid TempDataObject data")},
        {"type 7", hex("00 07 00 00"), invalid("Invalid TempDataObject data")},
        {"type 256", hex("01 00 00 00"), invalid("Invalid TempDataObject data")},
        {"STP", hex("00 02 00 00 C0"), "stp"},
        {"ITP", hex("00 01 00 2C 00 00 01"), "itp"},
        {"VFSD without frames", hex("00 03 00 00 00 00 00 00 00"), "vfsd"},
        {"FAT without parts", hex("00 04 00 00 00 44 00 00 00 00"), "fat"},
        {"DMP", hex("00 05 00 01 73 00 00 C0"), "dmp"},
        {"STP header cut short", hex("00 02 00"), WireError::truncated().debug()},
        {"STP without payload", hex("00 02 00 00"), invalid("bad msgpack payload")},
        {"ITP code 72", hex("00 01 00 48 00 00"), invalid("Unknown standard interpretator code")},
        {"FAT checksum of 8", hex("00 04 00 00 00 44 00 00 08 00 00 00 00 00 00 00 00 00"),
         invalid("checksum must be bytes(16)")},
    };
    for (const auto& c : cases) {
        const auto body = TempDataObject::from_bytes(c.bytes);
        // A success is checked by its kind name and a failure by the error's debug text.
        EXPECT_EQ(body ? std::string(container::kind_name(*body->kind())) : body.error().debug(), c.result) << c.why;

        // Unpacking at once gives the same; without unpacking the bytes are held as they are.
        const auto unpacked = TempDataObject::deserialize(c.bytes, true);
        EXPECT_EQ(error_of(unpacked), error_of(body)) << c.why;
        // deserialize without unpacking succeeds for every input here, even the empty one, and
        // holds the bytes unchanged.
        const auto held = TempDataObject::deserialize(c.bytes, false);
        ASSERT_TRUE(held.has_value()) << c.why;
        ASSERT_TRUE(held->is_raw()) << c.why;
        EXPECT_EQ(held->get_if<TempDataObject::Raw>()->bytes, c.bytes) << c.why;
    }
}

// container_type_code gives an error, no code (for Empty) or a number. Raw bytes give a number
// read big-endian without checking the type: 01 02 is 1 * 256 + 2 = 258, and fewer than two bytes
// is truncated. Among these cases, only the parsed containers report a kind.
TEST(TempDataObject, ContainerTypeCodeAndKind) {
    using Code = std::optional<std::uint16_t>;
    const struct Case {
        const char* why;
        TempDataObject body;
        std::string code;  // number, "none" or an error
        std::optional<std::string_view> kind;
    } cases[] = {
        {"Empty", TempDataObject::empty(), "none", std::nullopt},
        {"Raw of no container type", raw("00 09"), "9", std::nullopt},
        {"Raw read as big-endian", raw("01 02 FF"), "258", std::nullopt},
        {"Raw of one byte", raw("05"), WireError::truncated().debug(), std::nullopt},
        {"Raw empty", TempDataObject::raw({}), WireError::truncated().debug(), std::nullopt},
        {"ITP", Itp::make(Interpretator::custom("x"), {}), "1", "itp"},
        {"STP", Stp{}, "2", "stp"},
        {"VFSD", one_frame_vfsd(std::nullopt), "3", "vfsd"},
        {"FAT", *TempDataObject::fat_manifest(two_part_fat(std::nullopt)), "4", "fat"},
        {"DMP", *TempDataObject::dmp("s", PackedValue(nil()), 0, std::nullopt, 0), "5", "dmp"},
    };
    for (const auto& c : cases) {
        const auto code = c.body.container_type_code();
        const std::string spelled = !code ? code.error().debug() : *code == Code() ? "none" : std::to_string(**code);
        EXPECT_EQ(spelled, c.code) << c.why;
        const auto kind = c.body.kind();
        EXPECT_EQ(kind ? std::optional(container::kind_name(*kind)) : std::nullopt, c.kind) << c.why;
    }
}

// A failed unpack leaves the Raw bytes untouched, so it repeats the same error. A success replaces
// them with the Stp (version 5, value "a"), and a second call still reports true.
TEST(TempDataObject, UnpackInPlace) {
    // A failure leaves the bytes, and fails again the same way.
    TempDataObject bad = raw("00 02 00 00 C0 C0");
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_EQ(error_of(bad.unpack_in_place()), invalid("bad msgpack payload")) << attempt;
        ASSERT_TRUE(bad.is_raw());
        EXPECT_EQ(bad.get_if<TempDataObject::Raw>()->bytes, hex("00 02 00 00 C0 C0"));
    }

    // A success makes the container stick.
    TempDataObject good = raw("00 02 05 00 A1 61");
    for (int attempt = 0; attempt < 2; ++attempt) {
        const auto unpacked = good.unpack_in_place();
        ASSERT_TRUE(unpacked.has_value()) << attempt;
        EXPECT_TRUE(*unpacked);
        ASSERT_NE(good.get_if<Stp>(), nullptr);
        EXPECT_EQ(*good.get_if<Stp>(), (Stp{PackedValue(str("a")), 5, CompressionInfo{}}));
    }

    // An empty body has nothing to unpack: the call succeeds with false and the body stays empty.
    TempDataObject empty;
    const auto nothing = empty.unpack_in_place();
    ASSERT_TRUE(nothing.has_value());
    EXPECT_FALSE(*nothing);
    EXPECT_TRUE(empty.is_empty());
}

TEST(TempDataObject, SetRawAndSetContainer) {
    TempDataObject body = Stp{PackedValue(num(1)), 0, std::nullopt};
    // set_raw discards the held container; the bytes 00 02 00 00 90 spell an STP holding an empty
    // array, so the body counts as trivial.
    body.set_raw(hex("00 02 00 00 90"));
    EXPECT_TRUE(body.is_raw());
    EXPECT_FALSE(body.is_empty());
    EXPECT_TRUE(body.is_trivial());

    body.set_container(TempDataObject(*Dmp::make("s", PackedValue(num(2)), 0, std::nullopt, 0)));
    EXPECT_EQ(body.kind(), container::ContainerKind::Dmp);
    // set_container accepts an empty body too, which leaves the holder empty.
    body.set_container(TempDataObject::empty());
    EXPECT_TRUE(body.is_empty());
}

// Every kind, with compression absent and present, comes back through its wire bytes with
// the compression present.
TEST(TempDataObject, RoundTripThroughTheWire) {
    const Value document(serialization::Map{{str("name"), str(std::string(300, 'n'))}, {str("n"), num(42)}});
    for (const std::optional<CompressionInfo>& given : {std::optional<CompressionInfo>(), std::optional(kZstd2)}) {
        const CompressionInfo written = given.value_or(CompressionInfo{});
        const std::string why = given ? "present" : "absent";

        // vfsd and fat_fields are reused for the expected values below, after their compression is
        // set to what decoding reports.
        Vfsd vfsd = one_frame_vfsd(given);
        auto fat_fields = two_part_fat(given);
        const TempDataObject bodies[] = {
            Stp{PackedValue(document), 1, given},
            Itp{Bytes(500, 'z'), Interpretator::standard(9), 1, given},
            vfsd,
            *TempDataObject::fat_manifest(fat_fields),
            *TempDataObject::dmp("schema", PackedValue(document), 1, given, 2),
        };
        vfsd.compression = written;
        fat_fields.compression = written;
        // When no compression is given, ITP expects the code's default, which for standard 9 is
        // kZstd2, not CompressionInfo{}.
        const TempDataObject expected[] = {
            Stp{PackedValue(document), 1, written},
            Itp{Bytes(500, 'z'), Interpretator::standard(9), 1, given.value_or(kZstd2)},
            vfsd,
            *TempDataObject::fat_manifest(fat_fields),
            *TempDataObject::dmp("schema", PackedValue(document), 1, written, 2),
        };
        for (std::size_t i = 0; i < std::size(bodies); ++i) {
            const auto wire = bodies[i].to_bytes();
            ASSERT_TRUE(wire.has_value() && wire->has_value()) << why << " " << i << " " << error_of(wire);
            const auto back = TempDataObject::deserialize(**wire, true);
            ASSERT_TRUE(back.has_value()) << why << " " << i << " " << error_of(back);
            EXPECT_EQ(*back, expected[i]) << why << " " << container::kind_name(*bodies[i].kind());
            // The type code read from the decoded body matches the one of the body that was
            // written.
            EXPECT_EQ(back->container_type_code()->value(), bodies[i].container_type_code()->value());
        }
    }
}

}  // namespace

namespace {

// Where the payload bytes of a body live.
const std::uint8_t* payload_address(const TempDataObject& body) {
    // For Raw this is the start of the whole received buffer, header included; for STP and ITP it
    // is where their payload lives; any other kind gives nullptr.
    if (const auto* raw = body.get_if<TempDataObject::Raw>()) return raw->bytes.data();
    if (const auto* stp = body.get_if<Stp>()) return stp->payload.shared().data();
    if (const auto* itp = body.get_if<Itp>()) return itp->payload.data();
    return nullptr;
}

// A copy of a body (a message's copy for an iterator, a getter's) shares its bytes, and an
// unpacked Raw body keeps its payload inside the bytes it was received as; a frame lends them.
TEST(TempDataObject, CopiesAndUnpackingShareTheBytes) {
    // The header here is four bytes, so after unpacking the STP payload sits at received + 4.
    const Bytes wire = hex("00 02 00 00 93 01 02 03");
    TempDataObject raw = TempDataObject::raw(wire);
    const std::uint8_t* received = payload_address(raw);
    EXPECT_EQ(payload_address(TempDataObject(raw)), received);
    ASSERT_TRUE(raw.unpack_in_place().has_value());
    EXPECT_EQ(payload_address(raw), received + 4);
    EXPECT_EQ(payload_address(TempDataObject(raw)), received + 4);
    // wire_parts lends the payload as its tail, and head plus tail rebuild the received bytes
    // exactly.
    const auto parts = raw.wire_parts();
    ASSERT_TRUE(parts.has_value());
    EXPECT_EQ(parts->tail.data(), received + 4);
    EXPECT_EQ(parts->joined(), wire);

    // A copy shares even a large ITP payload instead of duplicating it.
    const TempDataObject itp(Itp::make(qzfastobjects::intype::Interpretator::custom("x"), Bytes(100000, 7)));
    EXPECT_EQ(payload_address(TempDataObject(itp)), payload_address(itp));
}

}  // namespace

namespace {

// Unpacking in two steps keeps the container only in the body the copy was taken from,
// while it still holds those very bytes.
TEST(TempDataObject, UnpackedCopyIsKeptOnlyByItsOwnBytes) {
    const TempDataObject before = raw("00 02 00 00 A1 61");
    // settle_checked yields the unpacked container while `before` stays raw; nothing is committed
    // yet.
    const auto unpacked = std::move(*DeferredBody::unpack(before)).settle_checked();
    ASSERT_TRUE(unpacked.has_value());
    EXPECT_TRUE(before.is_raw());
    ASSERT_NE(unpacked->get_if<Stp>(), nullptr);

    TempDataObject same = before;
    // A body that still holds before's very buffer takes the container.
    same.commit_unpacked(before, *unpacked);
    EXPECT_EQ(same, *unpacked);

    const struct Case {
        const char* why;
        TempDataObject body;
    } replaced[] = {
        {"equal bytes, another buffer", raw("00 02 00 00 A1 61")},
        {"other bytes", raw("00 02 00 00 A1 62")},
        {"a container", Stp{PackedValue(num(1)), 0, std::nullopt}},
        {"empty", TempDataObject::empty()},
    };
    // commit_unpacked leaves each of these unchanged. It goes by the buffer held, not by its
    // contents, so equal bytes in another buffer do not qualify.
    for (const auto& c : replaced) {
        TempDataObject body = c.body;
        body.commit_unpacked(before, *unpacked);
        EXPECT_EQ(body, c.body) << c.why;
    }

    const TempDataObject bad = raw("00 02 00 00 C0 C0");
    // settle_checked reports the decoding error, and an empty body settles to an empty one.
    EXPECT_EQ(error_of(std::move(*DeferredBody::unpack(bad)).settle_checked()), invalid("bad msgpack payload"));
    EXPECT_EQ(*std::move(*DeferredBody::unpack(TempDataObject::empty())).settle_checked(), TempDataObject::empty());
}

// A compressed body is compressed once: every later size or frame of it, and of its copies
// made before or after, lends the same bytes.
TEST(TempDataObject, CompressedFormIsMadeOnceAndShared) {
    const TempDataObject bodies[] = {
        Stp{PackedValue(Value(str(std::string(5000, 's')))), 0, kZstd2},
        Itp{Bytes(5000, 'z'), Interpretator::standard(9), 1, kZstd2},
        one_frame_vfsd(kZstd2),
        *TempDataObject::dmp("schema", PackedValue(Value(str(std::string(5000, 'd')))), 1, kZstd2, 0),
    };
    for (const TempDataObject& body : bodies) {
        const std::string why(container::kind_name(*body.kind()));
        // The copy is taken before any wire form exists, yet preparing through it makes the
        // original wire_ready: the prepared form is shared between copies.
        const TempDataObject early_copy = body;
        EXPECT_FALSE(body.wire_ready()) << why;
        ASSERT_TRUE(early_copy.prepare_wire().has_value()) << why;
        EXPECT_TRUE(body.wire_ready()) << why;
        const auto first = body.wire_parts();
        const auto again = TempDataObject(body).wire_parts();
        ASSERT_TRUE(first.has_value() && again.has_value()) << why;
        // The whole compressed container is lent as the tail, with nothing in the head.
        EXPECT_TRUE(first->head.empty()) << why;
        EXPECT_EQ(first->tail.data(), again->tail.data()) << why;
        EXPECT_EQ(body.to_wire()->bytes().data(), first->tail.data()) << why;
        // The shared bytes still decode back to an equal body.
        EXPECT_EQ(*TempDataObject::deserialize(first->joined(), true), body) << why;
    }
    // An uncompressed STP is wire_ready from the start.
    EXPECT_TRUE(TempDataObject(Stp{PackedValue(num(1)), 0, std::nullopt}).wire_ready());
}

// A value the encoder refuses fails where it is written, every time, compressed or not.
TEST(TempDataObject, CompressedBodyKeepsItsError) {
    // PackedValue::refused wraps a value whose encoding is refused; the error comes back on each
    // attempt.
    const TempDataObject body = Stp{PackedValue::refused(num(1)), 0, kZstd2};
    for (int attempt = 0; attempt < 2; ++attempt)
        EXPECT_EQ(error_of(body.wire_parts()), invalid("bad msgpack payload")) << attempt;
}

}  // namespace

namespace {

// Whether unpacking is heavy is told by what it makes, not only by what it reads: a small
// compressed frame may decode to a large body.
TEST(TempDataObject, UnpackWorkCountsTheDecodedSize) {
    // One MiB of a single repeated character compresses to a frame under 1% of that size, yet its
    // work estimate must still reach the full decoded size.
    const std::size_t large = std::size_t{1} << 20;
    const Bytes small_frame = TempDataObject(Stp{PackedValue(str(std::string(large, 'a'))), 0, kZstd2}).to_bytes()->value();
    ASSERT_LT(small_frame.size(), large / 100);
    EXPECT_GE(unpack_work_of(small_frame), large);
    EXPECT_GE(TempDataObject::raw(small_frame).unpack_work(), large);

    const Bytes stored = TempDataObject(Stp{PackedValue(str("abc")), 0, std::nullopt}).to_bytes()->value();
    // Without compression, and for bytes of no known type (00 09), the work equals the byte count.
    EXPECT_EQ(unpack_work_of(stored), stored.size());
    EXPECT_EQ(unpack_work_of(hex("00 09 01 02")), 4u);
    // A body that is already unpacked has no unpack work left.
    EXPECT_EQ(TempDataObject(Stp{PackedValue(str("abc")), 0, std::nullopt}).unpack_work(), 0u);
}

}  // namespace
