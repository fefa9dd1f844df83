/*
 * Checks the M1 key schedule against its derivation table, written out as separate KMAC256 calls
 * in derive_by_table. Both m1_key_schedule (given the seeds v1 and v2) and derive_m1_keys must
 * produce every field of that table for a range of keys. Further tests check that each field
 * changes with the key and that seeds must be 16 bytes long.
 */
#include "qzfastobjects/m1/m1_keys.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "qzfastobjects/m1/kmac256.hpp"

namespace {

using qzfastobjects::common::Bytes;
using qzfastobjects::common::ByteSpan;
using qzfastobjects::m1::derive_m1_keys;
using qzfastobjects::m1::kmac256;
using qzfastobjects::m1::M1Error;
using qzfastobjects::m1::M1Keys;
using qzfastobjects::m1::m1_key_schedule;

Bytes cat(ByteSpan a, ByteSpan b) {
    Bytes out(a.begin(), a.end());
    out.insert(out.end(), b.begin(), b.end());
    return out;
}

// Records a failure but returns empty Bytes, so the table keeps being built.
Bytes kmac(ByteSpan key, ByteSpan custom, ByteSpan data, std::size_t size) {
    auto out = kmac256(key, custom, data, size);
    EXPECT_TRUE(out.has_value());
    return out.has_value() ? *out : Bytes{};
}

// Turns a fixed-size key field into Bytes so it can be compared with the table.
template <std::size_t N>
Bytes bytes_of(const std::array<std::uint8_t, N>& a) { return Bytes(a.begin(), a.end()); }

// The derivation table written out call by call, one independent KMAC256 each, with no
// state shared between calls.
struct Table {
    Bytes v1, v2, a, aad, inner_key, outer_key, inner_nonce, outer_nonce;
};

Table derive_by_table(ByteSpan k) {
    Table t;
    // v1 comes from the key alone, v2 chains from v1, and a comes from v1||v2; every later value
    // depends on a and either v1 or v2, and the nonces also on their own key.
    t.v1 = kmac(k, k, k, 16);
    t.v2 = kmac(k, t.v1, k, 16);
    t.a = kmac(k, k, cat(t.v1, t.v2), 32);
    t.aad = kmac(k, t.a, k, 16);
    t.inner_key = kmac(k, t.v1, t.a, 32);
    t.outer_key = kmac(k, t.v2, t.a, 32);
    t.inner_nonce = kmac(k, cat(t.inner_key, t.a), t.v1, 12);
    t.outer_nonce = kmac(k, cat(t.outer_key, t.a), t.v2, 12);
    return t;
}

std::vector<Bytes> sample_keys() {
    // Covers the empty key, one zero byte, 32- and 200-byte runs, and a short text key.
    std::vector<Bytes> keys = {{}, {0x00}, Bytes(32, 0xA5), Bytes(200, 0x3C)};
    Bytes text = {'s', 'e', 'c', 'r', 'e', 't'};
    keys.push_back(text);
    return keys;
}

TEST(M1KeySchedule, MatchesTheDerivationTable) {
    for (const Bytes& k : sample_keys()) {
        SCOPED_TRACE(k.size());
        const Table t = derive_by_table(k);
        // The explicit seeds are the table's own v1 and v2, so the schedule is tested apart from
        // how the seeds are made.
        const auto scheduled = m1_key_schedule(k, t.v1, t.v2);
        const auto derived = derive_m1_keys(k);
        ASSERT_TRUE(scheduled.has_value());
        ASSERT_TRUE(derived.has_value());
        for (const M1Keys* keys : {&*scheduled, &*derived}) {
            EXPECT_EQ(bytes_of(keys->aad), t.aad);
            EXPECT_EQ(bytes_of(keys->inner_key), t.inner_key);
            EXPECT_EQ(bytes_of(keys->outer_key), t.outer_key);
            EXPECT_EQ(bytes_of(keys->inner_nonce), t.inner_nonce);
            EXPECT_EQ(bytes_of(keys->outer_nonce), t.outer_nonce);
        }
    }
}

TEST(M1KeySchedule, EveryFieldDependsOnTheKey) {
    const M1Keys a = *derive_m1_keys(Bytes{1, 2, 3});
    const M1Keys b = *derive_m1_keys(Bytes{1, 2, 4});
    EXPECT_NE(a.aad, b.aad);
    EXPECT_NE(a.inner_key, b.inner_key);
    EXPECT_NE(a.outer_key, b.outer_key);
    EXPECT_NE(a.inner_nonce, b.inner_nonce);
    EXPECT_NE(a.outer_nonce, b.outer_nonce);
    // Within one derivation the two layers also get different keys.
    EXPECT_NE(a.inner_key, a.outer_key);
}

TEST(M1KeySchedule, SeedsMustBeSixteenBytes) {
    const Bytes k = {9, 9};
    const Bytes good(16, 1);
    // Lengths on either side of 16, plus 0 and 32, tried in each seed position.
    for (std::size_t size : {0u, 15u, 17u, 32u}) {
        const Bytes bad(size, 1);
        const auto first = m1_key_schedule(k, bad, good);
        const auto second = m1_key_schedule(k, good, bad);
        ASSERT_FALSE(first.has_value());
        ASSERT_FALSE(second.has_value());
        EXPECT_EQ(first.error(), M1Error::AuthenticationFailed);
    }
}

}  // namespace
