#pragma once
// An immutable text shared by every copy of the message that holds it, so copying a
// request (as a getter or a writer of another version does) never copies its names.

#include <memory>
#include <string>
#include <string_view>

namespace qzfastobjects::message {

class SharedText {
public:
    SharedText() = default;
    explicit SharedText(std::string_view text) : text_(std::make_shared<const std::string>(text)) {}

    std::string_view view() const { return text_ ? std::string_view(*text_) : std::string_view(); }
    operator std::string_view() const { return view(); }

    friend bool operator==(const SharedText& a, const SharedText& b) { return a.view() == b.view(); }

private:
    std::shared_ptr<const std::string> text_;
};

}  // namespace qzfastobjects::message
