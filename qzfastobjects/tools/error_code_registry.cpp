/*
 * Holds the constant table of error-code rows and hands it out through ErrorCodeRegistry::rows.
 * Each row is written as a dotted path plus a code. text_row and number_row choose which form the
 * code takes, and path_row splits the path into segments during compilation, so no parsing happens
 * at run time. The array's length comes from kRowCount: one row too many fails to compile, and one
 * too few leaves a default row with no segments at the end, which the check on the last row
 * rejects.
 */
#include "qzfastobjects/tools/error_code_registry.hpp"

namespace qzfastobjects::tools {
namespace {

// Builds a row from its path written with dots, so the table below reads like the list of
// codes it mirrors. Runs at compile time only: a path with too many or empty segments stops
// the build.
consteval ErrorCodeRow path_row(std::string_view dotted, ErrorCode code) {
    // Starts with no segments and empty views; each pass of the loop below adds one segment.
    ErrorCodeRow row;
    row.code = code;
    // start is the index just after the previous dot, or 0 for the first segment.
    std::size_t start = 0;
    while (true) {
        // Worked example, "app.NotFound": the first find gives 3, so the segment is "app" and
        // start becomes 4; the second find gives npos, the segment is "NotFound", and the loop
        // ends with two segments.
        const std::size_t dot = dotted.find('.', start);
        // When dot is npos, dot - start wraps to a very large count, and substr clamps it to the
        // rest of the string, which yields the final segment.
        const std::string_view segment = dotted.substr(start, dot - start);
        // A throw inside a consteval call cannot finish as a constant, so a leading, trailing or
        // doubled dot, an empty path, or a sixth segment becomes a compile error rather than a bad
        // row.
        if (segment.empty() || row.segment_count == kMaxErrorPathSegments) throw "bad error-code path";
        // Segments are views into the string literal passed in, which has static storage, so they
        // stay valid at run time.
        row.segments[row.segment_count++] = segment;
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    return row;
}

// Text codes leave number at 0; is_text tells readers which field holds the code.
consteval ErrorCodeRow text_row(std::string_view dotted, std::string_view code) {
    return path_row(dotted, ErrorCode{true, code, 0});
}

// Used only for the "ok" row; text stays an empty view.
consteval ErrorCodeRow number_row(std::string_view dotted, std::uint64_t code) {
    return path_row(dotted, ErrorCode{false, {}, code});
}

// The doubled braces are aggregate initialisation: the outer pair for std::array, the inner pair
// for the built-in array inside it.
constexpr std::array<ErrorCodeRow, ErrorCodeRegistry::kRowCount> kRows = {{
    // Success.
    number_row("ok", 1),
    // One-segment aliases of the most frequent codes.
    text_row("Rejected", "qz:app:402"),
    text_row("NoResponse", "qz:transport:0"),
    text_row("UnprocessableEntity", "qz:app:422"),
    text_row("BadRequest", "qz:app:400"),
    text_row("Forbidden", "qz:app:403"),
    text_row("Unauthorized", "qz:app:401"),
    text_row("NotFound", "qz:app:404"),
    text_row("InternalServerError", "qz:app:500"),
    text_row("NotImplemented", "qz:app:501"),
    text_row("ServiceUnavailable", "qz:app:503"),
    // Transport failures, numbered in row order.
    text_row("transport.NoResponse", "qz:transport:0"),
    text_row("transport.NetworkUnreachable", "qz:transport:1"),
    text_row("transport.HostUnreachable", "qz:transport:2"),
    text_row("transport.PortUnreachable", "qz:transport:3"),
    text_row("transport.SendTimeout", "qz:transport:4"),
    text_row("transport.ReceiveTimeout", "qz:transport:5"),
    text_row("transport.SocketClosed", "qz:transport:6"),
    text_row("transport.AddressInvalid", "qz:transport:7"),
    text_row("transport.AddressNotAvailable", "qz:transport:8"),
    text_row("transport.ConnectionIdMismatch", "qz:transport:9"),
    text_row("transport.QuicInitialLost", "qz:transport:10"),
    text_row("transport.QuicHandshakeTimeout", "qz:transport:11"),
    text_row("transport.QuicVersionMismatch", "qz:transport:12"),
    text_row("transport.QuicFrameInvalid", "qz:transport:13"),
    text_row("transport.PacketDropped", "qz:transport:14"),
    text_row("transport.TransportProtocolError", "qz:transport:15"),
    text_row("transport.ConnectionError", "qz:transport:16"),
    text_row("transport.PolicyDenied", "qz:transport:17"),
    text_row("transport.KeyIdNotFound", "qz:transport:18"),
    text_row("transport.KeyDomainNotFound", "qz:transport:19"),
    text_row("transport.EncryptionKeySynchronization", "qz:transport:20"),
    text_row("transport.UnsupportedKeyType", "qz:transport:21"),
    // Application statuses, numbered like HTTP.
    text_row("app.UnprocessableEntity", "qz:app:422"),
    text_row("app.BadRequest", "qz:app:400"),
    text_row("app.Rejected", "qz:app:402"),
    text_row("app.Unauthorized", "qz:app:401"),
    text_row("app.Forbidden", "qz:app:403"),
    text_row("app.NotFound", "qz:app:404"),
    text_row("app.PathNotFound", "qz:app:407"),
    text_row("app.MethodNotAllowed", "qz:app:405"),
    text_row("app.InternalServerError", "qz:app:500"),
    text_row("app.NotImplemented", "qz:app:501"),
    text_row("app.ServiceUnavailable", "qz:app:503"),
    // Domain resolution.
    text_row("dns.DomainAccessDenied", "qz:dns:601"),
    text_row("dns.InvalidVerificationAlgorithm", "qz:dns:602"),
    text_row("dns.DomainBlocked", "qz:dns:605"),
    text_row("dns.DomainNotFound", "qz:dns:606"),
    // Cross-origin policy; 708 keeps its place fourth, out of numeric order.
    text_row("cors.OriginNotAllowed", "qz:cors:701"),
    text_row("cors.MethodNotAllowed", "qz:cors:702"),
    text_row("cors.ClientTypeNotAllowed", "qz:cors:703"),
    text_row("cors.ObjectTypeNotAllowed", "qz:cors:708"),
    text_row("cors.TransportProtocolNotAllowed", "qz:cors:704"),
    text_row("cors.RouteProtocolNotAllowed", "qz:cors:705"),
    text_row("cors.RequestProtocolNotAllowed", "qz:cors:706"),
    text_row("cors.DifferentEncryptionType", "qz:cors:707"),
    // Key distribution.
    text_row("kdc.DecryptRequestFailed", "qz:kdc:891"),
    text_row("kdc.DecryptResponseFailed", "qz:kdc:892"),
    text_row("kdc.SignatureVerificationFailed", "qz:kdc:893"),
    text_row("kdc.DomainVerificationFailed", "qz:kdc:894"),
    text_row("kdc.InvalidRequestFormat", "qz:kdc:895"),
    text_row("kdc.InvalidResponseFormat", "qz:kdc:896"),
    text_row("kdc.ServerSessionKeyMissing", "qz:kdc:897"),
    text_row("kdc.ServerSessionKeySignatureFailed", "qz:kdc:898"),
    // The framework's own codes. qz.layer.UserShield keeps the availability code and
    // qz.availability.Core.CoreApi ends in "dnscore": both are the codes in use, not typos.
    text_row("qz.UnknownError", "qz:qz:unk"),
    text_row("qz.Types", "qz:qz:tps"),
    text_row("qz.Types.DomainNotFound", "qz:qz:tps:dnf"),
    text_row("qz.Types.RegionIsIsolated", "qz:qz:tps:rii"),
    text_row("qz.availability.UserShield", "qz:qz:avl:us"),
    text_row("qz.availability.Nexus", "qz:qz:avl:nex"),
    text_row("qz.availability.Nexus.NexusApi", "qz:qz:avl:nex:api"),
    text_row("qz.availability.Nexus.NexusApi.TransportError", "qz:qz:avl:nex:api:transport_error"),
    text_row("qz.availability.Nexus.NexusDomain", "qz:qz:avl:nex:domain"),
    text_row("qz.availability.Nexus.NexusDomain.TransportError", "qz:qz:avl:nex:domain:transport_error"),
    text_row("qz.availability.OriginShield", "qz:qz:avl:os"),
    text_row("qz.availability.OriginShield.OriginShieldApi", "qz:qz:avl:os:api"),
    text_row("qz.availability.Core", "qz:qz:avl:core"),
    text_row("qz.availability.Core.CoreApi", "qz:qz:avl:core:dnscore"),
    text_row("qz.availability.RGate", "qz:qz:avl:rgate"),
    text_row("qz.availability.RGate.TransportError", "qz:qz:avl:rgate:transport_error"),
    text_row("qz.layer.UserShield", "qz:qz:avl:us"),
    text_row("qz.layer.Nexus", "qz:qz:lyr:nex"),
    text_row("qz.layer.Nexus.NexusApi", "qz:qz:lyr:nex:api"),
    text_row("qz.layer.Nexus.NexusDomain", "qz:qz:lyr:nex:domain"),
    text_row("qz.layer.Nexus.NexusDomain.DomainNotFound", "qz:qz:lyr:nex:domain:dnf"),
    text_row("qz.layer.OriginShield", "qz:qz:lyr:os"),
    text_row("qz.layer.OriginShield.OriginShieldApi", "qz:qz:lyr:os:api"),
    text_row("qz.layer.Core", "qz:qz:lyr:core"),
    text_row("qz.layer.Core.CoreApi", "qz:qz:lyr:core:api"),
    text_row("qz.layer.Core.DomainNotFound", "qz:qz:lyr:core:dnf"),
    text_row("qz.layer.RGate", "qz:qz:lyr:rgate"),
    text_row("qz.layer.RGate.Unknown", "qz:qz:lyr:rgate:unk"),
    text_row("qz.layer.RGate.RegionIsIsolated", "qz:qz:lyr:rgate:rii"),
}};

// Pins the first row as the numeric "ok" row with one segment, so a row inserted ahead of it fails
// the build.
static_assert(kRows[0].segment_count == 1 && !kRows[0].code.is_text && kRows[0].code.number == 1);
// The last written row has four segments. If the list is one row short of kRowCount, this slot
// holds a default row with zero segments, and the check fails.
static_assert(kRows[ErrorCodeRegistry::kRowCount - 1].segment_count == 4);

}  // namespace

// kRows has static storage, so the returned span stays valid for the whole program.
std::span<const ErrorCodeRow> ErrorCodeRegistry::rows() { return kRows; }

}  // namespace qzfastobjects::tools
