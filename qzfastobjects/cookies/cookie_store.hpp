#pragma once
// The cookie store: the raw cookie bytes of one message, held as one shared immutable
// buffer. Those bytes are the truth; nothing decoded is kept beside them, so every read
// walks them again. Copying a store shares the buffer; an edit builds new bytes and
// assigns a new store, so other copies keep what they had.

#include <optional>
#include <string_view>

#include "qzfastobjects/common/bytes.hpp"
#include "qzfastobjects/common/shared_bytes.hpp"
#include "qzfastobjects/cookies/cookie_errors.hpp"
#include "qzfastobjects/serialization/value.hpp"
#include "qzfastobjects/typed/dict_view.hpp"

namespace qzfastobjects::cookies {

using common::ByteSpan;
using common::Bytes;
using serialization::Value;

class Cookies {
public:
    // No cookies: zero bytes.
    Cookies() = default;
    // Takes the bytes over as the shared buffer; empty bytes hold no cookies.
    explicit Cookies(Bytes bytes);

    // A copy of `bytes`, in one allocation; empty bytes hold no cookies.
    static Cookies copy_of(ByteSpan bytes);

    ByteSpan bytes() const { return bytes_.span(); }
    bool empty() const { return bytes().empty(); }
    // Whether both stores hold the very same buffer (copies of one store do).
    bool shares_bytes_with(const Cookies& other) const { return bytes_.owner() == other.bytes_.owner(); }

    // A view of the whole map, borrowing this store's bytes (keep the store alive while it
    // is used). Empty bytes, and bytes that form no map view, give the empty map: listings
    // read damage as no cookies.
    typed::DictView view() const;

    // The value under the first string key equal to `key`, fully decoded; none when absent
    // or when there are no bytes. Damage is reported: the view's and lookup's errors as they
    // are, a value that does not decode: "bad msgpack payload".
    Result<std::optional<Value>, WireError> field(std::string_view key) const;

private:
    common::SharedBytes bytes_;
};

}  // namespace qzfastobjects::cookies
