#include "qzfastobjects/compress/thread_contexts.hpp"

#include <gtest/gtest.h>
#include <zstd.h>

#include <functional>
#include <string_view>

#include "qzfastobjects/compress/compress_body.hpp"
#include "qzfastobjects/compress/decompress_body.hpp"
#include "tests/qzfastobjects/support/thread_exit.hpp"

namespace qzfastobjects::compress {
namespace {

using testing::ExitUse;
using testing::kExitUses;
using testing::used_at_thread_exit;

const std::string_view kText = "a body compressed and decompressed at thread exit, at thread exit";

// Through the thread's compression context alone: the frame is checked by the library.
bool compresses() {
    Bytes frame;
    if (!compress_body({1, 0, 0, 3}, common::as_bytes(kText), frame)) return false;
    std::string back(kText.size() + 1, '\0');
    const std::size_t size = ZSTD_decompress(back.data(), back.size(), frame.data(), frame.size());
    return !ZSTD_isError(size) && std::string_view(back.data(), size) == kText;
}

// Through the thread's decompression context alone: the frame is the library's, and it
// declares its size, so it is decoded in one call through that context.
bool decompresses() {
    Bytes frame(ZSTD_compressBound(kText.size()));
    frame.resize(ZSTD_compress(frame.data(), frame.size(), kText.data(), kText.size(), 1));
    const auto out = decompress_body(frame);
    return out && std::string_view(reinterpret_cast<const char*>(out->data()), out->size()) == kText;
}

// A thread_local whose destructor compresses once used the context its thread had
// already freed.
TEST(ThreadContexts, ContextsServeThreadExitDestructorsWhenEverMade) {
    const struct {
        const char* name;
        std::function<bool()> use;
    } resources[] = {{"compression", compresses}, {"decompression", decompresses}};
    for (const auto& resource : resources)
        for (ExitUse when : kExitUses)
            EXPECT_TRUE(used_at_thread_exit(when, resource.use)) << resource.name << ", " << when;
}

}  // namespace
}  // namespace qzfastobjects::compress
