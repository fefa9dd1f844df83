#pragma once
// The decode loop's builder for variant items, owned Value and borrowed ValueView. Items are
// decoded straight into their slots in the parent's vector, so nothing moves when a
// container closes. What differs between owning and borrowing (strings, payloads, boxes)
// comes from `Leaves`.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "qzfastobjects/serialization/decode_loop.hpp"

namespace qzfastobjects::serialization {

template <class ItemT, class ArrayT, class MapT, class Leaves>
class VariantBuilder : public Leaves {
public:
    using Item = ItemT;
    struct Open {
        union {
            ArrayT* items;
            MapT* pairs;
            Item* inner;
        };
    };

    using Leaves::Leaves;

    bool nil(Item& out) const { return set(out, Nil{}); }
    bool boolean(Item& out, bool value) const { return set(out, value); }
    bool int64(Item& out, std::int64_t value) const { return set(out, value); }
    bool uint64(Item& out, std::uint64_t value) const { return set(out, UInt{value}); }
    bool real(Item& out, double value) const { return set(out, value); }
    bool timestamp(Item& out, const Timestamp& value) const { return set(out, value); }
    bool empty_array(Item& out) const { return set(out, ArrayT{}); }
    bool empty_map(Item& out) const { return set(out, MapT{}); }

    // A header's count is a claim, not a promise: reserve no more than the cap and what
    // the input could hold.
    bool open_array(Item& out, std::size_t count, std::size_t room, Open& open) const {
        open.items = &out.template emplace<ArrayT>();
        open.items->reserve(std::min({count, kMaxPreallocSlots, room}));
        return true;
    }
    bool open_map(Item& out, std::size_t count, std::size_t room, Open& open) const {
        open.pairs = &out.template emplace<MapT>();
        open.pairs->reserve(std::min({count, kMaxPreallocSlots, room}));
        return true;
    }
    bool open_box(Item& out, Open& open) const {
        open.inner = Leaves::box(out);
        return true;
    }

    // The vector cannot reallocate while a child container lives in its last slot: it grows
    // only when that child is complete.
    Item* slot(Open& open, SlotRole role) const {
        switch (role) {
            case SlotRole::Element: return &open.items->emplace_back();
            case SlotRole::Key: return &open.pairs->emplace_back().first;
            case SlotRole::Value: return &open.pairs->back().second;
            default: return open.inner;
        }
    }
    bool filled(Open&, SlotRole) const { return true; }
    bool close(Open&) const { return true; }

private:
    template <class T>
    static bool set(Item& out, T&& value) {
        out.template emplace<std::remove_cvref_t<T>>(std::forward<T>(value));
        return true;
    }
};

}  // namespace qzfastobjects::serialization
