/*
 * Builds an error's message from a fixed prefix chosen by its kind, then the kept text unchanged,
 * in one reserved allocation.
 */
#include "qzfastobjects/url/url_error.hpp"

namespace qzfastobjects::url {

std::string UrlError::fmt() const {
    std::string_view prefix;
    switch (kind_) {
        case Kind::InvalidUrl: prefix = "Invalid URL: "; break;
        case Kind::InvalidProtocolChain: prefix = "Invalid protocol chain: "; break;
        case Kind::MissingHostname: prefix = "Missing hostname in URL: "; break;
        case Kind::InvalidHostname: prefix = "Invalid hostname: "; break;
    }
    std::string out;
    out.reserve(prefix.size() + text_.size());
    out += prefix;
    out += text_;
    return out;
}

}  // namespace qzfastobjects::url
