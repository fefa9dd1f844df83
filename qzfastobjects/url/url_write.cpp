#include <charconv>

#include "qzfastobjects/url/url.hpp"

namespace qzfastobjects::url {

namespace {

bool present(const std::optional<std::string>& text) { return text && !text->empty(); }

void append_decimal(std::uint64_t value, std::string& out) {
    char buffer[20];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, written.ptr);
}

void write_chain(const Url& url, std::string& out) {
    if (present(url.transport) && present(url.route)) {
        out += *url.transport;
        out.push_back('~');
        out += *url.route;
        out.push_back('~');
        out += url.scheme;
    } else if (present(url.transport)) {
        out += *url.transport;
        out += "~~";
        out += url.scheme;
    } else if (present(url.route)) {
        out += *url.route;
        out.push_back('~');
        out += url.scheme;
    } else if (url.scheme.empty()) {
        out += kDefaultScheme;
    } else {
        // A bare scheme holding "~" would read back as a route and a scheme; behind "~~" it
        // reads back whole (with an empty transport, which counts as absent).
        if (url.scheme.find('~') != std::string::npos) out += "~~";
        out += url.scheme;
    }
    out += kSchemeMark;
}

void write_host(const Url& url, std::string& out) {
    if (!url.hostname) return;
    const std::string& host = *url.hostname;
    if (url.port) {
        out.push_back('[');
        out += host;
        out += "]:";
        append_decimal(*url.port, out);
    } else if (host.empty()) {
        return;
    } else if (url.is_ip) {
        // Always bracketed, even a host that starts with "[" itself (parsed from "[[::a]"):
        // unbracketed, "[::a" would not parse back.
        out.push_back('[');
        out += host;
        out.push_back(']');
    } else {
        out += host;
    }
}

}  // namespace

void Url::write_wire(UrlPartFlags parts, std::string& out) const {
    const bool lib = scheme == kLibScheme;
    const bool chain = any_of(parts, UrlPartFlags::Transport | UrlPartFlags::Route | UrlPartFlags::Scheme);
    if (chain) write_chain(*this, out);
    const std::size_t after_chain = out.size();
    // A library URL's text holds no host: everything after "://" is its path.
    if (any_of(parts, UrlPartFlags::Hostname) && !lib) write_host(*this, out);
    if (any_of(parts, UrlPartFlags::Path)) out += path;
    if (any_of(parts, UrlPartFlags::Params) && !params.empty()) {
        out.push_back('?');
        const std::size_t query_start = out.size();
        params.write_query(out);
        if (out.size() == query_start) out.pop_back();
    }
    if (any_of(parts, UrlPartFlags::Fragment) && fragment) {
        out.push_back('#');
        out += *fragment;
    }
    // "lib://" alone does not parse; an empty query after it reads back as nothing at all.
    if (chain && lib && any_of(parts, UrlPartFlags::Path) && out.size() == after_chain) out.push_back('?');
}

std::string Url::build(UrlPartFlags parts) const {
    constexpr std::size_t kNumberAllowance = 24;
    std::size_t estimate = 16 + scheme.size() + path.size();
    for (const auto* text : {&transport, &route, &hostname, &fragment})
        if (*text) estimate += (*text)->size() + 2;
    if (port) estimate += kNumberAllowance;
    for (const auto& [key, value] : params) {
        estimate += key.size() + 2;
        if (const std::string* text = value.if_str()) estimate += text->size();
        else if (const std::string* literal = value.if_literal()) estimate += literal->size();
        else estimate += kNumberAllowance;
    }
    std::string out;
    out.reserve(estimate);
    write_wire(parts, out);
    return out;
}

std::optional<std::string> hostname(const Url& url) {
    if (!url.hostname) return std::nullopt;
    if (!url.port) return *url.hostname;
    std::string out;
    out.reserve(url.hostname->size() + 24);
    out.push_back('[');
    out += *url.hostname;
    out += "]:";
    append_decimal(*url.port, out);
    return out;
}

}  // namespace qzfastobjects::url
