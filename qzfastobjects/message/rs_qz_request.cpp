/*
 * Writes a request's frame header and whole frame, and parses both back. Each write renders the
 * URL into a per-thread scratch lease and passes frame_header's views of the request to the header
 * encoder. frame_plan joins that header to the body's wire parts, whose size becomes the declared
 * length. Parsing goes through the shared whole-frame and header-first templates, with
 * request_of_header building the message.
 */
#include "qzfastobjects/message/rs_qz_request.hpp"

#include <string>

#include "qzfastobjects/common/utf8.hpp"
#include "qzfastobjects/frame/request_header.hpp"
#include "qzfastobjects/message/body_wire.hpp"
#include "qzfastobjects/message/frame_sections.hpp"
#include "qzfastobjects/message/url_scratch.hpp"

namespace qzfastobjects::message {
namespace {

// Room a header needs beyond its URL and cookie sections: flags, codes, three names of up
// to 255 bytes are rare enough to grow for; lengths and the declared length fit easily.
constexpr std::size_t kHeaderSlack = 64;

// An empty store writes no cookie section at all, rather than an empty one.
std::optional<ByteSpan> cookie_section(const RsQzRequest& request) {
    if (request.cookies.empty()) return std::nullopt;
    return request.cookies.bytes();
}

// Only sizes the buffer reservation in serialize_header(mode, length).
std::size_t request_cookie_length(const RsQzRequest& request) { return request.cookies.bytes().size(); }

frame::RequestFrameHeader frame_header(const RsQzRequest& request, std::string_view url_text,
                                       std::optional<ByteSpan> cookies, frame::PayloadMode mode,
                                       std::uint64_t declared_length) {
    frame::RequestFrameHeader header;
    header.payload_mode = mode;
    // A length given with any other mode is dropped, so headers with no body or a to-end body
    // carry 0.
    header.declared_length = mode == frame::PayloadMode::Declared ? declared_length : 0;
    header.transport = request.transport.view();
    header.method = request.method.view();
    header.route = request.route.view();
    // The header holds a view of url_text, so callers keep the scratch lease alive until encoding
    // is done.
    header.url = common::as_bytes(url_text);
    header.cookies = cookies;
    header.version = request.version;
    return header;
}

// The rendered text stays valid only while the lease lives.
void render_url(const RsQzRequest& request, UrlScratchLease& scratch) {
    request.url.write_wire(url::UrlPartFlags::All, scratch.text());
}

// The request of a decoded header, every check but the body range made. Names are copied
// out of the frame; the identity stays absent and the version is the only one read, 0.
Result<RsQzRequest, WireError> request_of_header(const frame::RequestFrameHeader& header, ParseScope scope) {
    // UTF-8 is checked before the parse, so bad bytes get their own reason rather than "invalid
    // url".
    if (!common::is_valid_utf8(header.url)) return Unexpected(WireError::invalid(kUrlNotUtf8));
    auto parsed_url = url::Url::parse(common::as_text(header.url));
    if (!parsed_url) return Unexpected(WireError::invalid(kBadUrl));
    // Cookies are checked after the URL, so a frame bad in both reports the URL.
    cookies::Cookies cookies = QZ_TRY(read_cookie_section(header.cookies, scope));
    return RsQzRequest{
        .url = std::move(parsed_url).value(),
        .transport = SharedText(header.transport),
        .method = SharedText(header.method),
        .route = SharedText(header.route),
        .cookies = std::move(cookies),
        .body = {},
        .client_identity = std::nullopt,
        .version = 0,
    };
}

}  // namespace

Result<Bytes, WireError> write_request_frame_header(const RsQzRequest& request, std::optional<ByteSpan> cookies,
                                                    std::optional<std::uint64_t> body_length) {
    UrlScratchLease scratch;
    render_url(request, scratch);
    Bytes out;
    // Reserving the URL, the cookies and the slack covers a typical header without reallocation; a
    // 30-byte URL with 40 cookie bytes reserves 134.
    out.reserve(scratch.text().size() + (cookies ? cookies->size() : 0) + kHeaderSlack);
    // Any body length, even 0, means Declared; no length means PayloadMode::None.
    const frame::PayloadMode mode = body_length ? frame::PayloadMode::Declared : frame::PayloadMode::None;
    QZ_TRY(frame::encode_request_header(frame_header(request, scratch.text(), cookies, mode, body_length.value_or(0)),
                                        out));
    return out;
}

Result<FramePlan, WireError> RsQzRequest::frame_plan() const {
    std::optional<body::WireParts> parts = QZ_TRY(frame_body_parts(body));
    // No parts, for a trivial or empty body, means no length and so a header without a body.
    const std::optional<std::uint64_t> length =
        parts ? std::optional<std::uint64_t>(parts->size()) : std::nullopt;
    // The header is encoded from the same parts' size that the plan then takes over, so the
    // declared length matches the body bytes written.
    FramePlan plan{QZ_TRY(write_request_frame_header(*this, cookie_section(*this), length)), std::move(parts)};
    return plan;
}

Result<void, WireError> RsQzRequest::serialize(Bytes& out) const { return append_frame(*this, out); }

Result<Bytes, WireError> RsQzRequest::serialize_to_vec() const { return frame_to_vec(*this); }

Result<Bytes, WireError> RsQzRequest::serialize_header() const {
    // Only the body's length is needed: a payload stored as is is lent, not copied; a
    // compressed one is compressed (once: the body keeps its wire form).
    const std::optional<body::WireParts> parts = QZ_TRY(frame_body_parts(body));
    const std::optional<std::uint64_t> length =
        parts ? std::optional<std::uint64_t>(parts->size()) : std::nullopt;
    return write_request_frame_header(*this, cookie_section(*this), length);
}

Result<Bytes, WireError> RsQzRequest::serialize_header(frame::PayloadMode mode, std::uint64_t declared_length) const {
    // No body parts are computed here, so a stream body does not make this overload fail.
    UrlScratchLease scratch;
    render_url(*this, scratch);
    const frame::RequestFrameHeader header =
        frame_header(*this, scratch.text(), cookie_section(*this), mode, declared_length);
    Bytes out;
    out.reserve(scratch.text().size() + request_cookie_length(*this) + kHeaderSlack);
    QZ_TRY(frame::encode_request_header(header, out));
    return out;
}

Result<RsQzRequest, WireError> RsQzRequest::deserialize(ByteSpan frame) {
    return parse_whole_frame<RsQzRequest, frame::decode_request_header, request_of_header>(frame);
}

Result<ParsedRequestHeader, WireError> RsQzRequest::deserialize_header(ByteSpan bytes) {
    return parse_header_first<RsQzRequest, frame::decode_request_header, request_of_header>(bytes);
}

}  // namespace qzfastobjects::message
