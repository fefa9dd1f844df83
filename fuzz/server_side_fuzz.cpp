// The server-side fields over cookie bytes as a peer may send them. The first byte picks
// the identity and the write; the rest are the cookie bytes.
//
// Readers never fail, and the strict address reader agrees with the item readers. A write
// that fails leaves the very buffer; one that succeeds gives fdmap bytes that pass the
// ingress check, reads its field back, and changes no other reading: the object fields and
// the client fields it did not write read as before.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "qzfastobjects/cookies/decode_cookies.hpp"
#include "qzfastobjects/serialization/wire_forms.hpp"
#include "qzfastobjects/server_side/assembly_server.hpp"
#include "qzfastobjects/server_side/client_fields.hpp"
#include "qzfastobjects/server_side/client_writers.hpp"
#include "qzfastobjects/server_side/object_fields.hpp"

using namespace qzfastobjects;
using namespace qzfastobjects::server_side;

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

std::string wide(std::optional<WideInt> value) {
    if (!value) return "none";
    const auto high = static_cast<std::uint64_t>(static_cast<unsigned __int128>(*value) >> 64);
    return std::to_string(high) + ":" + std::to_string(static_cast<std::uint64_t>(*value));
}

std::string object_reading(const RsQzRequest& r) {
    return object_name(r) + "|" + wide(object_owner(r)) + "|" + wide(zvisid(r)) + "|" + object_nickname(r) + "|" +
           wide(object_type_code(r)) + "|" + std::string(object_type_name(r)) + "|" + wide(session_id(r)) + "|" +
           object_description(r) + "|" + wide(viewing_type(r)) + "|" + std::to_string(officially_confirmed(r));
}

// The cookies' own client fields, read without the identity.
struct ClientReading {
    std::optional<std::string> domain;
    std::optional<WideInt> type;
    std::optional<std::string> ip;
    std::optional<WideInt> port;
    bool operator==(const ClientReading&) const = default;
};

ClientReading client_reading(const RsQzRequest& request) {
    RsQzRequest plain;
    plain.cookies = request.cookies;
    return {client_domain(plain), client_type_code(plain), client_ip(plain), client_port(plain)};
}

void check_readers(const RsQzRequest& r) {
    (void)object_reading(r);
    const auto code = client_type_code(r);
    const auto name = client_type_name(r);
    if (code) check(name == client_type_name_of(*code));
    else check(name == kDefaultClientTypeName);
    (void)client_domain(r);
    if (const auto addr = remote_addr(r)) {
        check(client_ip(r) == addr->ip);
        check(client_port(r) == addr->port);
    }
}

std::optional<message::ClientIdentity> identity_for(std::uint8_t selector) {
    if ((selector & 3) == 0) return std::nullopt;
    message::ClientIdentity id;
    id.domain = selector & 4 ? "a~zvis" : "edge.origin-shield.qz";
    if (selector & 8) {
        message::SocketAddress address;
        address.family = selector & 16 ? message::SocketAddress::Family::V6 : message::SocketAddress::Family::V4;
        for (std::size_t i = 0; i < address.octets.size(); ++i) address.octets[i] = static_cast<std::uint8_t>(selector * i);
        address.port = selector;
        id.address = address;
    }
    id.client_type = static_cast<std::int8_t>(selector) >> 5;
    return id;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::uint8_t selector = data[0];
    RsQzRequest request;
    request.cookies = cookies::Cookies(common::Bytes(data + 1, data + size));
    request.client_identity = identity_for(selector);
    check_readers(request);

    const RsQzRequest before = request;
    const std::string objects = object_reading(before);
    const ClientReading client = client_reading(before);
    ClientReading expected = client;
    Result<void, WireError> written;
    switch (selector >> 6) {
        case 0:
            written = set_client_domain(request, "d.example");
            expected.domain = "d.example";
            break;
        case 1:
            written = set_remote_addr(request, RemoteAddrInput{"10.0.0.1", selector});
            expected.ip = "10.0.0.1", expected.port = selector;
            break;
        case 2:
            written = set_remote_addr(request, std::nullopt);
            expected.ip.reset(), expected.port.reset();
            break;
        default:
            written = assembly_server(request);
            if (written) {
                const auto type = client_reading(request).type;
                check(type && client_type_name_of(*type) && *type != 3);
                expected.type = type;
            }
            break;
    }
    if (!written) {
        check(request.cookies.shares_bytes_with(before.cookies));
        return 0;
    }
    check(!request.cookies.empty() && serialization::wire::is_ext_marker(request.cookies.bytes()[0]));
    check(cookies::decode_cookies_exact(request.cookies.bytes()).has_value());
    check_readers(request);
    check(object_reading(request) == objects);
    check(client_reading(request) == expected);
    return 0;
}
