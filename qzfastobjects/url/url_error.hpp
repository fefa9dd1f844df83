#pragma once
// The ways URL text can be refused. Each error keeps the text it names, so the message shows
// exactly what the caller gave.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace qzfastobjects::url {

class UrlError {
public:
    enum class Kind : std::uint8_t {
        InvalidUrl,            // carries the whole input
        InvalidProtocolChain,  // carries the text before "://"
        MissingHostname,       // carries the whole input
        InvalidHostname,       // carries the host part (the whole input for the IPv6 helper)
    };

    UrlError(Kind kind, std::string text) : kind_(kind), text_(std::move(text)) {}
    static UrlError invalid_url(std::string_view input) { return {Kind::InvalidUrl, std::string(input)}; }
    static UrlError invalid_protocol_chain(std::string_view chain) {
        return {Kind::InvalidProtocolChain, std::string(chain)};
    }
    static UrlError missing_hostname(std::string_view input) { return {Kind::MissingHostname, std::string(input)}; }
    static UrlError invalid_hostname(std::string_view host) { return {Kind::InvalidHostname, std::string(host)}; }

    UrlError() = default;
    Kind kind() const { return kind_; }
    const std::string& text() const { return text_; }

    // "Invalid URL: h", "Invalid protocol chain: a~b~c~d", "Missing hostname in URL: qz:///x",
    // "Invalid hostname: h h".
    std::string fmt() const;

    friend bool operator==(const UrlError&, const UrlError&) = default;

private:
    Kind kind_ = Kind::InvalidUrl;
    std::string text_;
};

}  // namespace qzfastobjects::url
