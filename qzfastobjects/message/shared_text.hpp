#pragma once
// An immutable text shared by every copy of the message that holds it, so copying a
// request (as a getter or a writer of another version does) never copies its names.

#include <memory>
#include <string>
#include <string_view>

#include "qzfastobjects/frame/code_tables.hpp"

namespace qzfastobjects::message {

class SharedText {
public:
    SharedText() = default;
    explicit SharedText(std::string_view text) : text_(held(text)) {}

    std::string_view view() const { return text_ ? std::string_view(*text_) : std::string_view(); }
    operator std::string_view() const { return view(); }

    friend bool operator==(const SharedText& a, const SharedText& b) { return a.view() == b.view(); }

private:
    // The base names, which nearly every message carries, are one text shared by all of
    // them rather than an allocation per message.
    static std::shared_ptr<const std::string> held(std::string_view text) {
        static const std::shared_ptr<const std::string> base[] = {
            std::make_shared<const std::string>(frame::kBaseTransport),
            std::make_shared<const std::string>(frame::kBaseRoute),
            std::make_shared<const std::string>(frame::kBaseMethod),
        };
        for (const auto& name : base)
            if (*name == text) return name;
        return std::make_shared<const std::string>(text);
    }

    std::shared_ptr<const std::string> text_;
};

}  // namespace qzfastobjects::message
