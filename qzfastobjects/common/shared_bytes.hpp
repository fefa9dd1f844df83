#pragma once
// Immutable bytes shared by reference count: copying a body that holds them (a message's
// "copy" of its body, an iterator's, a getter's) costs a counter, not the bytes. A slice
// keeps the whole buffer it was cut from alive.

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>

#include "qzfastobjects/common/bytes.hpp"

namespace qzfastobjects::common {

class SharedBytes {
public:
    SharedBytes() = default;
    // Takes the buffer; nothing is copied.
    SharedBytes(Bytes bytes) {  // NOLINT(google-explicit-constructor): bytes are a body as they are
        if (bytes.empty()) return;
        auto owner = std::make_shared<const Bytes>(std::move(bytes));
        view_ = *owner;
        owner_ = std::move(owner);
    }
    // A copy in one allocation.
    static SharedBytes copy_of(ByteSpan bytes) {
        return filled(bytes.size(), [&](std::uint8_t* out) { std::memcpy(out, bytes.data(), bytes.size()); });
    }
    // `n` bytes written by `fill(std::uint8_t* out)` into memory not touched before, so a
    // large buffer costs its pages only as they are written.
    template <class Fill>
    static SharedBytes filled(std::size_t n, Fill&& fill) {
        SharedBytes out;
        if (n == 0) return out;
        // One allocation for the count and the bytes, left unwritten until `fill`.
        std::shared_ptr<std::uint8_t[]> owner = std::make_shared_for_overwrite<std::uint8_t[]>(n);
        fill(owner.get());
        out.view_ = ByteSpan(owner.get(), n);
        out.owner_ = std::move(owner);
        return out;
    }

    // The `view` bytes that `owner` keeps alive (a buffer filled by its maker); nothing is copied.
    static SharedBytes adopt(std::shared_ptr<const void> owner, ByteSpan view) {
        SharedBytes out;
        if (view.empty()) return out;
        out.owner_ = std::move(owner);
        out.view_ = view;
        return out;
    }

    // `part` of these bytes, sharing their buffer.
    SharedBytes slice(ByteSpan part) const {
        // A part from elsewhere would be kept alive by the wrong owner: a use after free.
        assert(part.empty() || (part.data() >= view_.data() && part.data() + part.size() <= view_.data() + view_.size()));
        SharedBytes out;
        out.owner_ = owner_;
        out.view_ = part;
        return out;
    }

    ByteSpan span() const { return view_; }
    operator ByteSpan() const { return view_; }  // NOLINT(google-explicit-constructor)
    const std::uint8_t* data() const { return view_.data(); }
    std::size_t size() const { return view_.size(); }
    bool empty() const { return view_.empty(); }
    auto begin() const { return view_.begin(); }
    auto end() const { return view_.end(); }
    std::uint8_t operator[](std::size_t i) const { return view_[i]; }

    // The buffer that keeps these bytes alive, for readers that outlive this object.
    const std::shared_ptr<const void>& owner() const { return owner_; }

    friend bool operator==(const SharedBytes& a, const SharedBytes& b) {
        return a.size() == b.size() && (a.size() == 0 || std::memcmp(a.data(), b.data(), a.size()) == 0);
    }

private:
    std::shared_ptr<const void> owner_;
    ByteSpan view_;
};

}  // namespace qzfastobjects::common
