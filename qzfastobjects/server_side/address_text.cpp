#include "qzfastobjects/server_side/address_text.hpp"

#include <cstddef>
#include <cstdint>

namespace qzfastobjects::server_side {
namespace {

using Octets = std::array<std::uint8_t, 16>;

void append_dotted(std::string& out, const std::uint8_t* octets) {
    for (int i = 0; i < 4; ++i) {
        if (i != 0) out.push_back('.');
        out += std::to_string(octets[i]);
    }
}

// ::ffff:0:0/96 in front of the IPv4 address.
bool is_ipv4_mapped(const Octets& octets) {
    for (std::size_t i = 0; i < 10; ++i)
        if (octets[i] != 0) return false;
    return octets[10] == 0xFF && octets[11] == 0xFF;
}

void append_group(std::string& out, unsigned group) {
    static constexpr char kDigits[] = "0123456789abcdef";
    bool started = false;
    for (int shift = 12; shift >= 0; shift -= 4) {
        const unsigned digit = (group >> shift) & 0xF;
        if (digit == 0 && !started && shift != 0) continue;
        started = true;
        out.push_back(kDigits[digit]);
    }
}

std::string ipv6_text(const Octets& octets) {
    unsigned groups[8];
    for (int i = 0; i < 8; ++i) groups[i] = unsigned{octets[2 * i]} << 8 | octets[2 * i + 1];

    // The first longest run of zero groups; a lone zero group is written out.
    int best_start = -1, best_len = 1;
    for (int i = 0; i < 8;) {
        if (groups[i] != 0) {
            ++i;
            continue;
        }
        int end = i;
        while (end < 8 && groups[end] == 0) ++end;
        if (end - i > best_len) best_start = i, best_len = end - i;
        i = end;
    }

    std::string out;
    for (int i = 0; i < 8; ++i) {
        if (i == best_start) {
            out += "::";
            i += best_len - 1;
            continue;
        }
        if (!out.empty() && out.back() != ':') out.push_back(':');
        append_group(out, groups[i]);
    }
    return out;
}

}  // namespace

std::string ip_address_text(const message::SocketAddress& address) {
    std::string out;
    if (address.family == message::SocketAddress::Family::V4) {
        append_dotted(out, address.octets.data());
    } else if (is_ipv4_mapped(address.octets)) {
        out = "::ffff:";
        append_dotted(out, address.octets.data() + 12);
    } else {
        out = ipv6_text(address.octets);
    }
    return out;
}

}  // namespace qzfastobjects::server_side
