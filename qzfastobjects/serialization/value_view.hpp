#pragma once
// Borrowed counterpart of Value for readers that only inspect: text, bytes and extension
// payloads point into the decoded input, which must outlive the view.

#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "qzfastobjects/common/bytes.hpp"
#include "qzfastobjects/serialization/value.hpp"

namespace qzfastobjects::serialization {

using common::ByteSpan;

struct ValueView;

namespace view {
struct Str {
    std::string_view text;
};
struct Bin {
    ByteSpan bytes;
};
using Array = std::vector<ValueView>;
using Map = std::vector<std::pair<ValueView, ValueView>>;
struct Ext {
    std::uint8_t code;
    ByteSpan payload;
};
struct BigInt {
    ByteSpan bytes;
};
struct U256 {
    const std::uint8_t* bytes;  // 32 bytes inside the input
};
struct Boxed {
    std::unique_ptr<ValueView> inner;
};
}  // namespace view

using ValueViewVariant = std::variant<Nil, bool, std::int64_t, UInt, double, view::Str, view::Bin, view::Array,
                                      view::Map, Timestamp, view::Ext, view::BigInt, view::U256, view::Boxed>;

struct ValueView : ValueViewVariant {
    using ValueViewVariant::ValueViewVariant;
    using ValueViewVariant::operator=;
    ValueView() : ValueViewVariant(Nil{}) {}

    Kind kind() const { return static_cast<Kind>(index()); }
    template <class T> bool is() const { return std::holds_alternative<T>(*this); }
    template <class T> const T& as() const { return std::get<T>(*this); }
    template <class T> const T* get_if() const { return std::get_if<T>(this); }
};

}  // namespace qzfastobjects::serialization
