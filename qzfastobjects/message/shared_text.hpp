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
    explicit SharedText(std::string_view text) {
        if (const std::string_view* name = common_name(text)) {
            view_ = *name;
        } else {
            owned_ = std::make_shared<const std::string>(text);
            view_ = *owned_;
        }
    }

    std::string_view view() const { return view_; }
    operator std::string_view() const { return view_; }

    friend bool operator==(const SharedText& a, const SharedText& b) { return a.view_ == b.view_; }

private:
    // The base names and the usual methods, which nearly every message carries, point at
    // static texts: no allocation per message and no count to keep on every copy.
    static const std::string_view* common_name(std::string_view text) {
        static constexpr std::string_view names[] = {
            frame::kBaseTransport, frame::kBaseRoute, frame::kBaseMethod, "post", "put", "delete", "patch", "head",
        };
        for (const auto& name : names)
            if (name == text) return &name;
        return nullptr;
    }

    std::string_view view_;
    std::shared_ptr<const std::string> owned_;  // empty for a static text
};

}  // namespace qzfastobjects::message
