#include <string>

#include "qzfastobjects/url/url.hpp"

namespace qzfastobjects::url {

namespace {

using common::Result;
using common::Unexpected;

struct ProtocolChain {
    std::optional<std::string_view> transport, route;
    std::string_view scheme;
};

// "t~~s" (the first "~~"), "s", "r~s" or "t~r~s"; pieces may be empty.
Result<ProtocolChain, UrlError> split_chain(std::string_view chain) {
    if (const std::size_t twin = chain.find("~~"); twin != std::string_view::npos)
        return ProtocolChain{chain.substr(0, twin), std::nullopt, chain.substr(twin + 2)};
    const std::size_t first = chain.find('~');
    if (first == std::string_view::npos) return ProtocolChain{std::nullopt, std::nullopt, chain};
    const std::size_t second = chain.find('~', first + 1);
    if (second == std::string_view::npos)
        return ProtocolChain{std::nullopt, chain.substr(0, first), chain.substr(first + 1)};
    if (chain.find('~', second + 1) != std::string_view::npos)
        return Unexpected(UrlError::invalid_protocol_chain(chain));
    return ProtocolChain{chain.substr(0, first), chain.substr(first + 1, second - first - 1),
                         chain.substr(second + 1)};
}

std::optional<std::string> owned(std::optional<std::string_view> text) {
    return text ? std::optional<std::string>(std::string(*text)) : std::nullopt;
}

// Cuts `text` at the first `mark`: returns what follows (none when there is no mark) and
// leaves what precedes in `text`.
std::optional<std::string_view> cut_at(std::string_view& text, char mark) {
    const std::size_t at = text.find(mark);
    if (at == std::string_view::npos) return std::nullopt;
    const std::string_view after = text.substr(at + 1);
    text = text.substr(0, at);
    return after;
}

// The parse proper, writing into `url` as it goes; set_url gives it a copy.
Result<void, UrlError> parse_into(Url& url, std::string_view input) {
    const std::size_t mark = input.find(kSchemeMark);
    if (mark == std::string_view::npos || mark + kSchemeMark.size() == input.size())
        return Unexpected(UrlError::invalid_url(input));
    const ProtocolChain chain = QZ_TRY(split_chain(input.substr(0, mark)));
    url.transport = owned(chain.transport);
    url.route = owned(chain.route);
    url.scheme = chain.scheme.empty() ? kDefaultScheme : chain.scheme;

    std::string_view rest = input.substr(mark + kSchemeMark.size());
    const std::optional<std::string_view> fragment = cut_at(rest, '#');
    url.fragment = fragment && !fragment->empty() ? owned(fragment) : std::nullopt;
    const std::string_view query = cut_at(rest, '?').value_or(std::string_view());

    std::string_view host_part;
    if (url.scheme == kLibScheme) {
        url.path = rest;
        host_part = kLibraryHost;
    } else {
        const std::size_t slash = rest.find('/');
        host_part = rest.substr(0, slash);
        url.path = slash == std::string_view::npos ? std::string_view("/") : rest.substr(slash);
    }

    if (host_part.empty()) {
        // A host-less file URL names a local path and leaves the host as it was.
        if (url.scheme != "file") return Unexpected(UrlError::missing_hostname(input));
    } else {
        const HostPort split = QZ_TRY(split_host_port(host_part));
        const std::string_view host = split.host;
        url.is_ip = host.size() >= 2 && host.front() == '[' && host.back() == ']';
        url.hostname = url.is_ip ? ip_to_ipv6(host.substr(1, host.size() - 2)) : std::string(host);
        url.port = split.port;
        // A host with a port is always held in IPv6 form.
        if (url.port && url.hostname->find(':') == std::string::npos) url.hostname = ip_to_ipv6(*url.hostname);
    }
    url.params = UrlParams::parse_query(query);
    return {};
}

}  // namespace

Result<Url, UrlError> Url::parse(std::string_view text) {
    Url url;
    QZ_TRY(parse_into(url, text));
    return url;
}

Result<void, UrlError> Url::set_url(std::string_view text) {
    Url updated = *this;
    QZ_TRY(parse_into(updated, text));
    *this = std::move(updated);
    return {};
}

}  // namespace qzfastobjects::url
