/*
 * Tests the fixed table of error-code rows. It checks the table's size, row 0's numeric code, the
 * "qz:" prefix and 1 to 5 segments of every other row, the numbering of the transport and kdc
 * runs, sample rows at family edges, and that no path repeats. dotted joins a row's segments with
 * '.' so that a path compares as one string.
 */
#include "qzfastobjects/tools/error_code_registry.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using qzfastobjects::tools::ErrorCodeRegistry;
using qzfastobjects::tools::ErrorCodeRow;

std::string dotted(const ErrorCodeRow& row) {
    std::string out;
    for (std::string_view segment : row.path()) {
        if (!out.empty()) out += '.';
        out += segment;
    }
    return out;
}

TEST(ErrorCodeRegistry, ShapeOfTheTable) {
    const auto rows = ErrorCodeRegistry::rows();
    // Pinning 93 makes any added or removed row fail here first, since that would shift every
    // index used below.
    ASSERT_EQ(rows.size(), 93u);

    EXPECT_EQ(dotted(rows[0]), "ok");
    EXPECT_FALSE(rows[0].code.is_text);
    EXPECT_EQ(rows[0].code.number, 1u);
    for (std::size_t i = 1; i < rows.size(); ++i) {
        EXPECT_TRUE(rows[i].code.is_text) << i;
        EXPECT_TRUE(rows[i].code.text.starts_with("qz:")) << i;
        EXPECT_GE(rows[i].segment_count, 1u) << i;
        EXPECT_LE(rows[i].segment_count, 5u) << i;
    }
    // Transport rows are numbered in row order.
    for (std::size_t i = 11; i <= 32; ++i)
        EXPECT_EQ(rows[i].code.text, "qz:transport:" + std::to_string(i - 11)) << dotted(rows[i]);
    // Row 56 holds qz:kdc:891 and row 63 holds qz:kdc:898. Likewise the loop above maps rows 11 to
    // 32 onto transport codes 0 to 21.
    for (std::size_t i = 56; i <= 63; ++i)
        EXPECT_EQ(rows[i].code.text, "qz:kdc:" + std::to_string(891 + i - 56)) << dotted(rows[i]);
}

// Rows may share a code but not a path: row 2 "NoResponse" and row 11 "transport.NoResponse" both
// hold qz:transport:0, as rows 68 and 80 both hold qz:qz:avl:us.
TEST(ErrorCodeRegistry, RowsAtFamilyBoundariesAndNearMisses) {
    const auto rows = ErrorCodeRegistry::rows();
    struct Case {
        std::size_t index;
        const char* path;
        const char* code;
    };
    const Case cases[] = {
        {1, "Rejected", "qz:app:402"},
        {2, "NoResponse", "qz:transport:0"},
        {10, "ServiceUnavailable", "qz:app:503"},
        {11, "transport.NoResponse", "qz:transport:0"},
        {32, "transport.UnsupportedKeyType", "qz:transport:21"},
        {33, "app.UnprocessableEntity", "qz:app:422"},
        {39, "app.PathNotFound", "qz:app:407"},
        {43, "app.ServiceUnavailable", "qz:app:503"},
        {44, "dns.DomainAccessDenied", "qz:dns:601"},
        {47, "dns.DomainNotFound", "qz:dns:606"},
        {51, "cors.ObjectTypeNotAllowed", "qz:cors:708"},
        {55, "cors.DifferentEncryptionType", "qz:cors:707"},
        {64, "qz.UnknownError", "qz:qz:unk"},
        {65, "qz.Types", "qz:qz:tps"},
        {68, "qz.availability.UserShield", "qz:qz:avl:us"},
        {71, "qz.availability.Nexus.NexusApi.TransportError", "qz:qz:avl:nex:api:transport_error"},
        {77, "qz.availability.Core.CoreApi", "qz:qz:avl:core:dnscore"},
        {80, "qz.layer.UserShield", "qz:qz:avl:us"},
        {84, "qz.layer.Nexus.NexusDomain.DomainNotFound", "qz:qz:lyr:nex:domain:dnf"},
        {92, "qz.layer.RGate.RegionIsIsolated", "qz:qz:lyr:rgate:rii"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dotted(rows[c.index]), c.path) << c.index;
        EXPECT_EQ(rows[c.index].code.text, c.code) << c.index;
    }
}

TEST(ErrorCodeRegistry, NoTwoRowsShareAPath) {
    // The exact-path lookup takes the first row; a repeated path would hide the later row.
    const auto rows = ErrorCodeRegistry::rows();
    // Each pair is compared once, 93 × 92 / 2 = 4278 comparisons.
    for (std::size_t i = 0; i < rows.size(); ++i)
        for (std::size_t j = i + 1; j < rows.size(); ++j) EXPECT_NE(dotted(rows[i]), dotted(rows[j]));
}

}  // namespace
