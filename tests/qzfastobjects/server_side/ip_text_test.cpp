#include <gtest/gtest.h>

#include "qzfastobjects/server_side/address_text.hpp"
#include "server_side_test_support.hpp"

namespace qzfastobjects::server_side {
namespace {

using namespace testing;

TEST(IpAddressText, WritesTheStandardForm) {
    const struct {
        SocketAddress ip;
        const char* text;
    } cases[] = {
        {v4(127, 0, 0, 1), "127.0.0.1"},
        {v4(0, 0, 0, 0), "0.0.0.0"},
        {v4(255, 255, 255, 255), "255.255.255.255"},
        {v6({0, 0, 0, 0, 0, 0, 0, 0}), "::"},
        {v6({0, 0, 0, 0, 0, 0, 0, 1}), "::1"},
        {v6({1, 0, 0, 0, 0, 0, 0, 0}), "1::"},
        // Lower-case, no leading zeros.
        {v6({0x2001, 0x0DB8, 0x00AB, 0x000C, 0x0100, 0xABCD, 0xEF01, 0x0010}), "2001:db8:ab:c:100:abcd:ef01:10"},
        // A lone zero group stays a "0".
        {v6({0x2001, 0xDB8, 0, 1, 1, 1, 1, 1}), "2001:db8:0:1:1:1:1:1"},
        // The longest run is shortened, the first of equal runs.
        {v6({0x2001, 0, 0, 1, 0, 0, 0, 1}), "2001:0:0:1::1"},
        {v6({0x2001, 0xDB8, 0, 0, 1, 0, 0, 1}), "2001:db8::1:0:0:1"},
        {v6({0, 0, 1, 0, 0, 0, 0, 0}), "0:0:1::"},
        {v6({0xFE80, 0, 0, 0, 0, 0, 0, 0xFFFF}), "fe80::ffff"},
        // Mapped IPv4 in dotted form; the compatible and translated forms are not mapped.
        {v6({0, 0, 0, 0, 0, 0xFFFF, 0x7F00, 0x0001}), "::ffff:127.0.0.1"},
        {v6({0, 0, 0, 0, 0, 0xFFFF, 0, 0}), "::ffff:0.0.0.0"},
        {v6({0, 0, 0, 0, 0, 0, 0x7F00, 0x0001}), "::7f00:1"},
        {v6({0, 0, 0, 0, 0xFFFF, 0, 0x0102, 0x0304}), "::ffff:0:102:304"},
        {v6({0, 0, 0, 0, 1, 0xFFFF, 0x7F00, 1}), "::1:ffff:7f00:1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ip_address_text(c.ip), c.text);
    }
}

}  // namespace
}  // namespace qzfastobjects::server_side
