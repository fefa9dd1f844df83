// A received body read the way every holder reads it: Raw bytes unpacked into a
// DeferredBody, the value read once (by the core's check, or by a reader building values of
// its own through the form tee), the body settled by that reading's verdict and kept only
// when the reading succeeded. The bytes are written here from the container rules.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "qzfastobjects/body/deferred_body.hpp"
#include "qzfastobjects/serialization/check_builders.hpp"
#include "tests/qzfastobjects/body/body_test_support.hpp"

namespace {

using namespace qzfastobjects::body;
using namespace qzfastobjects::body::testing;
using qzfastobjects::common::SharedBytes;
using qzfastobjects::serialization::CheckBuilder;
using qzfastobjects::serialization::MsgpackError;
using qzfastobjects::serialization::SlotRole;
using qzfastobjects::serialization::read_telling_form;

// A zstd frame holding `content` in one raw block: magic, a single-segment header with a
// one-byte content size, a last raw block of that size.
Bytes raw_block_frame(const Bytes& content) {
    const auto n = static_cast<std::uint8_t>(content.size());
    return concat(hex("28 B5 2F FD 20"), concat(Bytes{n, static_cast<std::uint8_t>(1 | (n << 3)), 0, 0}, content));
}

// STP: 00 02, version 0, flag byte; DMP: 00 05, schema_kind 0, schema_name "s", version 0, flag byte.
Bytes stp(const char* value) { return concat(hex("00 02 00 00"), hex(value)); }
Bytes stp_zstd(const char* value) { return concat(hex("00 02 00 80"), raw_block_frame(hex(value))); }
Bytes dmp(const char* value) { return concat(hex("00 05 00 01 73 00 00"), hex(value)); }

// What a reader that builds values of its own may refuse although the bytes are valid: an
// extension code it has no value for (5), and an array as a map key.
class PickyBuilder : public CheckBuilder {
public:
    bool ext(Item&, std::uint8_t code, const std::uint8_t*, std::size_t) const { return code != 5; }
    bool empty_array(Item&) const { return !in_key_; }
    bool open_array(Item&, std::size_t, std::size_t, Open&) const { return !in_key_; }
    Item* slot(Open& open, SlotRole role) {
        in_key_ = role == SlotRole::Key;
        return CheckBuilder::slot(open, role);
    }

private:
    bool in_key_ = false;
};

enum class Reader { Core, Picky };

// The holder's read, step by step as the binding takes it: a copy of the body unpacked, its
// value read, the body settled and kept only after a reading that succeeded. Returns the
// reading's verdict.
ReadVerdict read_body(TempDataObject& holder, Reader reader) {
    const TempDataObject before = holder;
    auto deferred = DeferredBody::unpack(before);
    if (!deferred) return ReadVerdict::Failed;
    ReadVerdict verdict = deferred->check();
    if (const SharedBytes* value = deferred->unread_value(); value && reader == Reader::Picky)
        verdict = read_telling_form<PickyBuilder>(*value).verdict;
    std::optional<TempDataObject> settled = std::move(*deferred).settle(verdict);
    if (settled) holder.commit_unpacked(before, std::move(*settled));
    return verdict;
}

std::string wire_of(const TempDataObject& body) { return to_hex(body.to_bytes().value().value()); }

const char* name(ReadVerdict verdict) {
    switch (verdict) {
        case ReadVerdict::EncoderForm: return "encoder form";
        case ReadVerdict::OtherSpelling: return "other spelling";
        default: return "failed";
    }
}

TEST(DeferredBody, ReadingSettlesWhatIsKept) {
    const std::string kUnchanged;
    const struct Case {
        const char* why;
        Bytes wire;
        Reader reader;
        ReadVerdict verdict;
        std::string kept;  // the holder's wire bytes afterwards; kUnchanged: the bytes received
    } cases[] = {
        {"encoder form", stp("81 A1 6B 05"), Reader::Core, ReadVerdict::EncoderForm, kUnchanged},
        {"encoder form, picky reader", stp("81 A1 6B 05"), Reader::Picky, ReadVerdict::EncoderForm, kUnchanged},
        {"ext 5 in ext8", stp("C7 01 05 AB"), Reader::Core, ReadVerdict::OtherSpelling, to_hex(stp("D4 05 AB"))},
        {"ext 5, refused by the reader", stp("C7 01 05 AB"), Reader::Picky, ReadVerdict::Failed, kUnchanged},
        {"ext 5 fixext, refused", stp("D4 05 AB"), Reader::Picky, ReadVerdict::Failed, kUnchanged},
        {"array key", stp("81 91 01 02"), Reader::Core, ReadVerdict::EncoderForm, kUnchanged},
        {"array key, refused", stp("81 91 01 02"), Reader::Picky, ReadVerdict::Failed, kUnchanged},
        {"wide int, array key refused", stp("81 91 CC 01 02"), Reader::Picky, ReadVerdict::Failed, kUnchanged},
        {"wide int", stp("92 CC 01 A1 61"), Reader::Picky, ReadVerdict::OtherSpelling, to_hex(stp("92 01 A1 61"))},
        {"compressed, wide int", stp_zstd("92 CC 01 C0"), Reader::Picky, ReadVerdict::OtherSpelling,
         to_hex(concat(hex("00 02 00 80"), raw_block_frame(hex("92 01 C0"))))},
        {"compressed, refused", stp_zstd("C7 01 05 AB"), Reader::Picky, ReadVerdict::Failed, kUnchanged},
        {"DMP, wide str", dmp("D9 01 61"), Reader::Picky, ReadVerdict::OtherSpelling, to_hex(dmp("A1 61"))},
        {"DMP, refused", dmp("81 90 C0"), Reader::Picky, ReadVerdict::Failed, kUnchanged},
        {"bytes after the value", stp("C0 C0"), Reader::Picky, ReadVerdict::Failed, kUnchanged},
        {"no value", stp(""), Reader::Core, ReadVerdict::Failed, kUnchanged},
        {"bad before refused", stp("92 D4 05 AB C1"), Reader::Picky, ReadVerdict::Failed, kUnchanged},
    };
    for (const Case& c : cases) {
        TempDataObject holder = TempDataObject::raw(c.wire);
        EXPECT_STREQ(name(read_body(holder, c.reader)), name(c.verdict)) << c.why;
        EXPECT_EQ(holder.is_raw(), c.verdict == ReadVerdict::Failed) << c.why;
        const std::string kept = c.kept.empty() ? to_hex(c.wire) : c.kept;
        // A container compressed anew holds zstd's own frame: compare what it holds.
        if (c.verdict == ReadVerdict::OtherSpelling && c.wire[3] == 0x80) {
            EXPECT_EQ(*TempDataObject::from_bytes(*holder.to_bytes().value()), *TempDataObject::from_bytes(hex(kept.c_str())))
                << c.why;
        } else {
            EXPECT_EQ(wire_of(holder), kept) << c.why;
        }
    }
}

// Kept as they came: the payload stays where the received bytes hold it.
TEST(DeferredBody, EncoderFormKeepsTheReceivedBytes) {
    const Bytes wire = stp("93 01 02 03");
    TempDataObject holder = TempDataObject::raw(wire);
    const std::uint8_t* received = holder.get_if<TempDataObject::Raw>()->bytes.data();
    ASSERT_EQ(read_body(holder, Reader::Picky), ReadVerdict::EncoderForm);
    ASSERT_NE(holder.get_if<Stp>(), nullptr);
    EXPECT_EQ(holder.get_if<Stp>()->payload.shared().data(), received + 4);
}

// Settling by any verdict but Failed keeps a body without a value as parsed; Failed keeps
// nothing whatever the body; errors of the container come from unpacking.
TEST(DeferredBody, BodiesWithoutAValueAndBrokenContainers) {
    const Bytes itp = concat(hex("00 01 00 2C 00 00"), hex("01 02 03"));
    for (ReadVerdict verdict : {ReadVerdict::EncoderForm, ReadVerdict::OtherSpelling, ReadVerdict::Failed}) {
        auto deferred = DeferredBody::unpack(TempDataObject::raw(itp));
        ASSERT_TRUE(deferred.has_value());
        EXPECT_EQ(deferred->unread_value(), nullptr);
        EXPECT_EQ(deferred->check(), ReadVerdict::EncoderForm);
        const auto settled = std::move(*deferred).settle(verdict);
        EXPECT_EQ(settled.has_value(), verdict != ReadVerdict::Failed) << name(verdict);
        if (settled) {
            EXPECT_NE(settled->get_if<Itp>(), nullptr);
        }
    }
    const struct Case {
        Bytes wire;
        std::string error;
    } broken[] = {
        {hex("00"), WireError::truncated().debug()},
        {hex("00 07 00 00"), invalid("Invalid TempDataObject data")},
        {hex("00 02 00 C2 C0"), invalid("pretrained map decompression not implemented")},
        {hex("00 02 00 80 01 02"), ""},  // not a zstd frame: the decompressor's own error
    };
    for (const Case& c : broken) {
        TempDataObject holder = TempDataObject::raw(c.wire);
        const auto deferred = DeferredBody::unpack(holder);
        ASSERT_FALSE(deferred.has_value()) << to_hex(c.wire);
        const auto parsed = TempDataObject::from_bytes(c.wire);
        ASSERT_FALSE(parsed.has_value());
        EXPECT_EQ(deferred.error().debug(), c.error.empty() ? parsed.error().debug() : c.error);
        EXPECT_EQ(deferred.error(), parsed.error());
        EXPECT_EQ(error_of(holder.unpack_in_place()), deferred.error().debug());
        EXPECT_TRUE(holder.is_raw());
    }
    auto empty = DeferredBody::unpack(TempDataObject::empty());
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(std::move(*empty).settle(ReadVerdict::EncoderForm)->is_empty());
}

// The tee reads one value to the end of its input and tells the decoder's error.
TEST(DeferredBody, TeeReadsToTheEnd) {
    const struct Case {
        const char* bytes;
        std::optional<MsgpackError> error;
        ReadVerdict verdict;
    } cases[] = {
        {"C0", std::nullopt, ReadVerdict::EncoderForm},
        {"C0 C0", MsgpackError::ExtraBytes, ReadVerdict::Failed},
        {"92 01", MsgpackError::Truncated, ReadVerdict::Failed},
        {"CC 01", std::nullopt, ReadVerdict::OtherSpelling},
        {"CC 01 00", MsgpackError::ExtraBytes, ReadVerdict::Failed},
    };
    for (const Case& c : cases) {
        const auto read = read_telling_form<CheckBuilder>(hex(c.bytes));
        EXPECT_EQ(read.item.has_value(), !c.error) << c.bytes;
        if (c.error && !read.item) {
            EXPECT_EQ(read.item.error(), *c.error) << c.bytes;
        }
        EXPECT_STREQ(name(read.verdict), name(c.verdict)) << c.bytes;
        EXPECT_FALSE(read.stopped_by_builder) << c.bytes;
    }
}

}  // namespace
