#pragma once
// KMAC256 built on cSHAKE256: cSHAKE256(bytepad(encode_string(key), 136) || data ||
// right_encode(8*L), L, "KMAC", custom). Any key and customisation are accepted, the empty
// ones included: m1 uses the caller's key as both.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "qzfastobjects/common/bytes.hpp"
#include "qzfastobjects/common/result.hpp"
#include "qzfastobjects/m1/m1_error.hpp"

struct evp_md_ctx_st;

namespace qzfastobjects::m1 {

using common::ByteSpan;
using common::Bytes;
using common::Result;

// The `out_len`-byte KMAC256 of `data`. Fails (AuthenticationFailed, the only failure m1
// reports) only when libcrypto cannot run Keccak, e.g. out of memory.
Result<Bytes, M1Error> kmac256(ByteSpan key, ByteSpan custom, ByteSpan data, std::size_t out_len);

// A KMAC256 computation that has absorbed its customisation and key blocks. Every `finish`
// works on a copy, so several outputs under the same key and customisation pay for those
// blocks once. The absorbed state is wiped when the object goes away.
class Kmac256Prefix {
public:
    static Result<Kmac256Prefix, M1Error> start(ByteSpan key, ByteSpan custom);

    // Writes KMAC256(key, custom, data) with L = out.size() into `out`.
    Result<void, M1Error> finish(ByteSpan data, std::span<std::uint8_t> out) const;

    // The same for the last output wanted: it spends the absorbed state instead of copying
    // it, and every later finish fails.
    Result<void, M1Error> finish_in_place(ByteSpan data, std::span<std::uint8_t> out);

private:
    struct ContextFree {
        void operator()(evp_md_ctx_st* ctx) const;
    };
    explicit Kmac256Prefix(evp_md_ctx_st* ctx) : ctx_(ctx) {}

    // Absorbs data and right_encode(8*L) into `ctx`, then squeezes the output.
    static Result<void, M1Error> squeeze(evp_md_ctx_st* ctx, ByteSpan data, std::span<std::uint8_t> out);

    std::unique_ptr<evp_md_ctx_st, ContextFree> ctx_;
    bool spent_ = false;
};

}  // namespace qzfastobjects::m1
