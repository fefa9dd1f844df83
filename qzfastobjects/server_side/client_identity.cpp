/*
 * Renders an IpAddress as text without a port. ip_address_text dispatches on the variant to the
 * IPv4 or the IPv6 text_of. The IPv6 path first checks for the IPv4-mapped prefix. Otherwise it
 * packs the octets into eight 16-bit groups, finds the zero run to shorten and writes the groups
 * in lower-case hex.
 */
#include "qzfastobjects/server_side/client_identity.hpp"

#include <cstddef>

namespace qzfastobjects::server_side {
namespace {

void append_dotted(std::string& out, const std::uint8_t* octets) {
    for (int i = 0; i < 4; ++i) {
        if (i != 0) out.push_back('.');
        out += std::to_string(octets[i]);
    }
}

std::string text_of(const Ipv4Address& ip) {
    std::string out;
    append_dotted(out, ip.octets.data());
    return out;
}

// ::ffff:0:0/96 in front of the IPv4 address.
bool is_ipv4_mapped(const Ipv6Address& ip) {
    for (std::size_t i = 0; i < 10; ++i)
        if (ip.octets[i] != 0) return false;
    return ip.octets[10] == 0xFF && ip.octets[11] == 0xFF;
}

void append_group(std::string& out, unsigned group) {
    static constexpr char kDigits[] = "0123456789abcdef";
    bool started = false;
    for (int shift = 12; shift >= 0; shift -= 4) {
        const unsigned digit = (group >> shift) & 0xF;
        // Leading zero nibbles are skipped, but the last nibble is always written: 0x0db8 gives
        // "db8" and 0 gives "0".
        if (digit == 0 && !started && shift != 0) continue;
        started = true;
        out.push_back(kDigits[digit]);
    }
}

std::string text_of(const Ipv6Address& ip) {
    if (is_ipv4_mapped(ip)) {
        std::string out = "::ffff:";
        append_dotted(out, ip.octets.data() + 12);
        return out;
    }
    unsigned groups[8];
    for (int i = 0; i < 8; ++i) groups[i] = unsigned{ip.octets[2 * i]} << 8 | ip.octets[2 * i + 1];

    // The first longest run of zero groups; a lone zero group is written out.
    int best_start = -1, best_len = 1;
    for (int i = 0; i < 8;) {
        if (groups[i] != 0) { ++i; continue; }
        int end = i;
        while (end < 8 && groups[end] == 0) ++end;
        // Strict > with best_len starting at 1 means only runs of two or more qualify and a later
        // equal run loses: 2001:db8:0:0:1:0:0:1 becomes "2001:db8::1:0:0:1".
        if (end - i > best_len) best_start = i, best_len = end - i;
        i = end;
    }

    std::string out;
    for (int i = 0; i < 8; ++i) {
        if (i == best_start) {
            out += "::";
            // Jumps to the run's last group; the continue then moves past it, and the next group
            // gets no extra colon because out already ends in ':'.
            i += best_len - 1;
            continue;
        }
        if (!out.empty() && out.back() != ':') out.push_back(':');
        append_group(out, groups[i]);
    }
    return out;
}

}  // namespace

std::string ip_address_text(const IpAddress& ip) {
    return std::visit([](const auto& address) { return text_of(address); }, ip);
}

}  // namespace qzfastobjects::server_side
