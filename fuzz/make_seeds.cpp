// Writes the committed seed corpus of the fuzz targets: a handful of small, real inputs
// per target, made by the same encoders the tests use, so each target starts past its
// format's first gate instead of from nothing. Rerun after changing a format:
//   ninja -C build-fuzz make_fuzz_seeds && build-fuzz/fuzz/make_fuzz_seeds fuzz/corpus
// A target's folder is rewritten whole; targets not listed here keep theirs.

#include <zstd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "qzfastobjects/common/quic_varint.hpp"
#include "qzfastobjects/compress/compress_body.hpp"
#include "qzfastobjects/m1/m1_cipher.hpp"
#include "qzfastobjects/serialization/encoder.hpp"
#include "qzfastobjects/typed/numarray.hpp"
#include "qzfastobjects/typed/typed_column.hpp"
#include "qzfastobjects/typed/typedmap.hpp"
#include "qzfastobjects/typed/vararray.hpp"
#include "qzfastobjects/user_friendly/codec.hpp"
#include "tests/qzfastobjects/compress/zstd_frames.hpp"
#include "tests/qzfastobjects/support/hex.hpp"

using namespace qzfastobjects;
using qzfastobjects::testing::cat;
using common::ByteSpan;
using common::Bytes;
namespace fs = std::filesystem;

namespace {

using Seeds = std::vector<std::pair<std::string, Bytes>>;

// Any failed result prints a message and ends the program with exit status 1. For a result that
// carries a value, it hands back that value, moved out of the result.
template <class R>
auto must(R result) {
    if (!result) {
        std::fprintf(stderr, "make_fuzz_seeds: an encoder refused a seed\n");
        std::exit(1);
    }
    // A void value_type marks a status-only result, so the same helper can wrap calls that return
    // a value and calls that return only success or failure.
    if constexpr (!std::is_void_v<typename R::value_type>) return std::move(result).value();
}

Bytes text(std::string_view s) { return Bytes(s.begin(), s.end()); }

// Sixty phrases whose numbers come from i*37%11 and so cycle through 0 to 10 (i=1 gives 4, i=2
// gives 8). The repeated text gives the compressor matches to find without being a single repeated
// byte.
Bytes body_text() {
    std::string s;
    for (int i = 0; i < 60; ++i) s += "cookie " + std::to_string(i * 37 % 11) + " of the frame; ";
    return text(s);
}

// Encodes through the library's own compress_body with the header {1, 0, 0, level}. Only the level
// field differs between the seeds.
Bytes compressed(ByteSpan body, std::uint8_t level) {
    Bytes out;
    must(compress::compress_body({1, 0, 0, level}, body, out));
    return out;
}

// Goes to zstd directly with the checksum flag set, so the frame carries a content checksum that
// the decoder target has to verify. The buffer starts at ZSTD_compressBound and is then shrunk to
// the size ZSTD_compress2 wrote.
Bytes checksummed(ByteSpan body) {
    Bytes out(ZSTD_compressBound(body.size()));
    ZSTD_CCtx* cctx = ZSTD_createCCtx();
    ZSTD_CCtx_setParameter(cctx, ZSTD_c_checksumFlag, 1);
    out.resize(ZSTD_compress2(cctx, out.data(), out.size(), body.data(), body.size()));
    ZSTD_freeCCtx(cctx);
    return out;
}

// A frame declaring `declared` bytes whose one raw block holds only "abc".
Bytes lying_frame(std::uint64_t declared) {
    // The declared size disagrees with the three bytes the block holds, unless declared is 3, as
    // in the good_frame_then_raw_block_past_1k_window seed. The true flag marks this block as the
    // frame's last.
    Bytes frame = compress::testing::frame_header(declared);
    compress::testing::add_raw_block(frame, "abc", true);
    return frame;
}

// Frames on either side of the largest window a decoder keeps, so that mutations explore
// the window descriptor's exponent and mantissa there.
Bytes windowed_frame(std::optional<std::uint64_t> declared, unsigned window_log, unsigned eighths) {
    // In zstd's window descriptor the window is 2^window_log plus eighths eighths of that. So 23
    // and 0 give exactly 8 MiB, and 23 and 1 give 9 MiB. A nullopt declared leaves the content
    // size out of the header.
    Bytes frame = compress::testing::frame_header(declared, window_log, eighths);
    compress::testing::add_raw_block(frame, "window", true);
    return frame;
}

Bytes single_segment_rle(std::size_t blocks) {
    // Each RLE block regenerates 1 << 17 = 131072 bytes, so the declared size is blocks << 17. For
    // 64 blocks that is 8 MiB, the single_segment_8mib seed.
    Bytes frame = compress::testing::single_segment_header(std::uint64_t{blocks} << 17);
    // Only the block where i + 1 == blocks carries the last-block flag.
    for (std::size_t i = 0; i < blocks; ++i) compress::testing::add_rle_block(frame, 's', std::size_t{1} << 17, i + 1 == blocks);
    return frame;
}

Seeds zstd_frames() {
    const Bytes body = body_text();
    // Four of these are joined in lying_sizes_of_frames: together they declare 64 MiB while
    // holding twelve bytes.
    const Bytes lying_16m = lying_frame(std::uint64_t{16} << 20);
    // Placed between two compressed frames in two_frames_and_skippable, so the decoder must step
    // over it to reach the second frame.
    const Bytes skippable = {0x50, 0x2A, 0x4D, 0x18, 3, 0, 0, 0, 1, 2, 3};
    return {
        {"level0", compressed(body, 0)},
        {"level3", compressed(body, 3)},
        {"empty", compressed({}, 0)},
        {"undeclared_size", compress::testing::repeated_byte_frame(3000, 'z', false)},
        {"rle_blocks", compress::testing::repeated_byte_frame(300000, 7, true)},
        {"checksum", checksummed(body)},
        {"two_frames_and_skippable", cat({compressed(text("alpha "), 1), skippable, compressed(text("beta"), 2)})},
        {"matches_past_window", compress::testing::far_reference_frame(4096).frame},
        {"lying_size", lying_frame(std::uint64_t{1} << 30)},
        {"lying_sizes_of_frames", cat({lying_16m, lying_16m, lying_16m, lying_16m})},
        {"window_8mib", windowed_frame(std::nullopt, 23, 0)},
        {"window_past_8mib", windowed_frame(6, 23, 1)},
        {"window_past_2_31", qzfastobjects::testing::hex("28b52ffd c0 a9 0100000000000000 0b0000 78")},
        {"single_segment_8mib", single_segment_rle(64)},
        // Blocks past the frame's largest block, min(window, 128 KiB), and one just at it.
        {"block_regenerating_past_128k", compress::testing::long_match_frame(compress::testing::frame_header(140003, 23))},
        {"raw_block_past_128k", compress::testing::raw_block_frame(compress::testing::single_segment_header(131073), 131073)},
        {"raw_block_past_1k_window", compress::testing::raw_block_frame(compress::testing::frame_header(2000, 10), 2000)},
        {"rle_literals_past_1k_window",
         compress::testing::rle_literals_frame(compress::testing::frame_header(2000, 10), 2000, 'l')},
        {"raw_block_at_1k_window", compress::testing::raw_block_frame(compress::testing::frame_header(1024, 10), 1024)},
        {"good_frame_then_raw_block_past_1k_window",
         cat({lying_frame(3), compress::testing::raw_block_frame(compress::testing::frame_header(2000, 10), 2000)})},
    };
}

// Built values are encoded with encode_value. The same set also opens received_values, so both
// MessagePack targets start from these documents.
Seeds msgpack_documents() {
    using namespace serialization;
    Map cookie;
    cookie.emplace_back(Str{"client"}, Array{Value(Str{"10.0.0.1"}), Value(std::int64_t{443})});
    cookie.emplace_back(Str{"zvis"}, Value(true));
    // The integers -1, 300, -70000, 2^40 and the largest uint64 each need a different MessagePack
    // integer width. The last exceeds int64, so it is given as UInt.
    cookie.emplace_back(Str{"ids"}, Array{Value(std::int64_t{-1}), Value(std::int64_t{300}), Value(std::int64_t{-70000}),
                                          Value(std::int64_t{1} << 40), Value(UInt{~std::uint64_t{0}})});
    Map scalars;
    scalars.emplace_back(Value(std::int64_t{1}), Value(2.5));
    scalars.emplace_back(Value(Nil{}), Value(Bin{Bytes{0, 1, 2, 255}}));
    scalars.emplace_back(Value(Str{"when"}), Value(Timestamp{500, 1700000000}));
    scalars.emplace_back(Value(Str{"late"}), Value(Timestamp{0, -5}));
    U256 id{};
    // The bytes run 0, 7, 14, … so no two neighbours are equal.
    for (std::size_t i = 0; i < id.bytes.size(); ++i) id.bytes[i] = static_cast<std::uint8_t>(i * 7);
    const Array extensions = {Value(BigInt{Bytes{0x01, 0, 0, 0, 0, 0, 0, 0, 0}}), Value(id),
                              Value(Boxed(Value(Str{"inner"}))), Value(Ext{17, text("opaque")}),
                              Value(Ext{100, Bytes{}})};
    // Arrays three deep around an empty map and an empty array. The 40-character string is longer
    // than a fixstr's 31 bytes, so it is written with a str8 header.
    const Array nested = {Value(Array{Value(Array{Value(Map{}), Value(Array{})})}), Value(Str{std::string(40, 'x')})};
    Seeds seeds;
    for (const auto& [name, value] : std::initializer_list<std::pair<const char*, Value>>{
             {"cookie_map", Value(cookie)},
             {"scalars", Value(scalars)},
             {"extensions", Value(extensions)},
             {"nested", Value(nested)},
             {"int", Value(std::int64_t{-33})}}) {
        Bytes out;
        // Each value goes into a fresh buffer; must ends the run if encode_value refuses one.
        must(encode_value(value, out));
        seeds.emplace_back(name, std::move(out));
    }
    return seeds;
}

// The typed seeds keep only the Ext payload of a builder's result, without the extension's type
// and length bytes around it.
Bytes payload_of(const serialization::Value& ext) { return ext.as<serialization::Ext>().payload; }

Seeds typed_layouts() {
    using namespace typed;
    const std::vector<std::int32_t> ints = {1, -2, 300000, -7};
    const std::vector<double> doubles = {0.5, -1e300};
    const std::vector<std::string> words = {"alpha", "", "gamma"};
    const std::vector<std::uint16_t> keys = {3, 1, 2};
    Bytes varint;
    // 15293 lies in the QUIC two-byte range of 64 to 16383, so this seed is two bytes long.
    must(common::write_quic_varint(varint, 15293));
    return {
        {"numarray_i32", payload_of(must(num_array<std::int32_t>(ints)))},
        {"numarray_f64", payload_of(must(num_array<double>(doubles)))},
        {"vararray_seq", payload_of(must(var_array_seq_bytes(VarKind::Str, std::span<const std::string>(words))))},
        {"vararray_dir", payload_of(must(var_array_dir_bytes(VarKind::Bin, std::span<const std::string>(words))))},
        {"typedmap", payload_of(must(build_typed_map(typed_column_from_slice<std::uint16_t>(keys),
                                                     must(typed_var_column_from_slice(
                                                         VarKind::Str, std::span<const std::string>(words))),
                                                     false)))},
        {"quic_varint", varint},
    };
}

// The target reads a key length byte, the key, then the blob.
Seeds m1_blobs() {
    // The key sizes go 0, 16, 32 in the order of the cases, in step with their names.
    Seeds seeds;
    const std::pair<const char*, Bytes> cases[] = {
        {"empty_key", text("hello")},
        {"key16", text("a body of some length, sealed")},
        {"key32", Bytes{}},
    };
    std::size_t key_size = 0;
    for (const auto& [name, plain] : cases) {
        Bytes key(key_size);
        // Key bytes count up from 0x30, so a 16-byte key runs 0x30 to 0x3F.
        for (std::size_t i = 0; i < key_size; ++i) key[i] = static_cast<std::uint8_t>(0x30 + i);
        const Bytes blob = must(m1::fast_encrypt(plain, key));
        // The seed is one length byte (at most 32 here, so it fits), then the key, then the sealed
        // blob, the layout the target reads.
        seeds.emplace_back(name, cat({Bytes{static_cast<std::uint8_t>(key_size)}, key, blob}));
        key_size += 16;
    }
    return seeds;
}

Seeds text_codec_texts() {
    Seeds seeds;
    // Leading zero bytes, an all-0xFF run and an empty input each give the text codec a distinct
    // edge case.
    const Bytes samples[] = {text("hello"), Bytes{0, 0, 1, 2, 3}, Bytes(20, 0xFF), Bytes{}};
    const char* names[] = {"hello", "leading_zeros", "ones", "empty"};
    for (std::size_t i = 0; i < std::size(samples); ++i) seeds.emplace_back(names[i], text(user_friendly::encode_full(samples[i])));
    // Written as raw text and not made by encode_full, so the decoder also meets a character the
    // encoder did not produce.
    seeds.emplace_back("foreign_byte", text("abc!def"));
    return seeds;
}

Seeds utf8_samples() {
    // One valid seed holds a two-, a three- and a four-byte character. The rest are ill-formed in
    // the ways their names give: cut short at the end, overlong, a surrogate, and above the
    // largest code point.
    return {
        {"ascii", text("plain text")},
        {"two_three_four", text("\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80")},
        {"truncated", Bytes{'a', 0xE2, 0x82}},
        {"overlong", Bytes{0xC0, 0xAF, 0xE0, 0x80, 0xAF}},
        {"surrogate", Bytes{0xED, 0xA0, 0x80, 'x'}},
        {"above_max", Bytes{0xF4, 0x90, 0x80, 0x80, 0xFF}},
    };
}

// What a peer may send as an STP or DMP value: the documents above, and spellings that the
// encoder does not write, that Python refuses although they are values (extension 5, a list
// or a dict as a map key), or that are no value.
Seeds received_values() {
    // The hex spellings below are parsed by hex() from space-separated byte pairs and added after
    // the encoder's documents.
    Seeds seeds = msgpack_documents();
    for (const auto& [name, spelled] : std::initializer_list<std::pair<const char*, const char*>>{
             {"ext5_in_ext8", "C7 01 05 AB"},
             {"ext5", "D4 05 AB"},
             {"list_key", "81 91 01 02"},
             {"wide_int_then_dict_key", "92 CC 01 81 80 01"},
             {"wide_int_and_str", "92 CC 01 A1 61"},
             {"ext17", "D4 11 AB"},
             {"byte_after", "C0 C0"},
             {"bad_after_ext5", "92 D4 05 AB C1"},
             {"timestamp64_of_32", "D7 FF 00 00 00 00 00 00 00 01"},
             {"wide_box", "D5 25 CC 05"},
             {"map_of_maps_key", "81 91 82 A1 61 01 A1 62 02 03"}}) {
        seeds.emplace_back(name, qzfastobjects::testing::hex(spelled));
    }
    return seeds;
}

// Each target folder name is paired with the generator of its seeds. main rewrites only the
// folders listed here.
const std::pair<const char*, std::function<Seeds()>> kTargets[] = {
    {"decompress_fuzz", zstd_frames},
    {"msgpack_decode_fuzz", msgpack_documents},
    {"typed_layouts_fuzz", typed_layouts},
    {"m1_fuzz", m1_blobs},
    {"user_friendly_fuzz", text_codec_texts},
    {"utf8_lossy_fuzz", utf8_samples},
    {"received_value_fuzz", received_values},
};

}  // namespace

int main(int argc, char** argv) {
    // The only argument is the corpus root; any other argument count exits with status 2.
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_fuzz_seeds CORPUS_DIR\n");
        return 2;
    }
    for (const auto& [target, make] : kTargets) {
        const fs::path dir = fs::path(argv[1]) / target;
        // The folder is emptied and made anew, so seeds a generator no longer yields do not
        // linger.
        fs::remove_all(dir);
        fs::create_directories(dir);
        for (const auto& [name, bytes] : make()) {
            // Each seed becomes one file named by its seed name, holding its bytes verbatim in
            // binary mode.
            std::ofstream(dir / name, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        }
    }
    return 0;
}
