// VFSD frame lists, VFSD containers and FAT manifest containers over arbitrary bytes. What
// decodes must encode, and the encoding must decode to an equal value (the encoding itself
// may be shorter than the input, which may use wider forms). The one exception the format
// keeps: a FAT manifest of no parts decodes but does not encode.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "qzfastobjects/container/fat_manifest.hpp"
#include "qzfastobjects/container/vfsd.hpp"

using namespace qzfastobjects;
using namespace qzfastobjects::container;

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

void frame_list(ByteSpan input) {
    const auto frames = decode_vfsd_frames(input, std::nullopt);
    if (!frames) {
        check(frames.error().kind() == WireError::Kind::Invalid);
        return;
    }
    const auto bytes = encode_vfsd_frames(*frames);
    check(bytes.has_value() && bytes->size() <= input.size());
    const auto again = decode_vfsd_frames(*bytes, frames->size());
    check(again && *again == *frames);
}

void vfsd_container(ByteSpan input) {
    const auto vfsd = Vfsd::decode(input);
    if (!vfsd) return;
    check(vfsd->compression.has_value() && vfsd->frames.size() == vfsd->count);
    const auto bytes = vfsd->encode();
    check(bytes.has_value());
    const auto again = Vfsd::decode(*bytes);
    check(again && *again == *vfsd);
}

void fat_container(ByteSpan input) {
    const auto manifest = FatManifest::decode(input);
    if (!manifest) return;
    check(manifest->part_size() >= kMinFatPartSize && manifest->payload().size() % kFatPartIdSize == 0);
    check(manifest->parts().size() == manifest->parts_count());
    const auto bytes = manifest->encode();
    if (manifest->parts_count() == 0) {
        check(!bytes && bytes.error().reason() == std::string_view("parts_count must be > 0"));
        return;
    }
    check(bytes.has_value());
    const auto again = FatManifest::decode(*bytes);
    check(again && *again == *manifest);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ByteSpan input(data, size);
    frame_list(input);
    vfsd_container(input);
    fat_container(input);
    return 0;
}
