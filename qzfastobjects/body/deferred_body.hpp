#pragma once
// A received body on its way to being kept unpacked. Unpacking Raw bytes parses the
// container and undoes its compression, but leaves an STP's or DMP's value unread: the
// holder reads it once, in whatever pass it reads the value anyway (into Python objects, or
// the core's own check), and that one reading's verdict settles what is kept. A read that
// fails keeps nothing, so the holder's body stays the Raw bytes it was.

#include <optional>
#include <variant>

#include "qzfastobjects/body/temp_data_object.hpp"

namespace qzfastobjects::body {

class DeferredBody {
public:
    // `body` unpacked: Raw bytes parsed (the container decoder's error otherwise, Truncated
    // and "Invalid TempDataObject data" included); any other body as it is, with nothing to
    // read.
    static Result<DeferredBody, WireError> unpack(const TempDataObject& body);

    // The STP or DMP value still to be read, decompressed already; null for a body without
    // one, which is settled as it was parsed.
    const SharedBytes* unread_value() const;
    // The core's own reading of the value (EncoderForm when there is none to read).
    ReadVerdict check() const;
    // The body to keep after a reading with `verdict`: the received value as it came, the
    // value encoded anew from the bytes already decompressed, or none when the reading
    // failed (whatever the body holds).
    std::optional<TempDataObject> settle(ReadVerdict verdict) &&;
    // settle(check()); a value that is none is "bad msgpack payload".
    Result<TempDataObject, WireError> settle_checked() &&;
    // How much work settling after `verdict` costs: the value's size when it is encoded anew.
    std::size_t settle_work(ReadVerdict verdict) const;

private:
    using Held = std::variant<TempDataObject, Unsettled<Stp>, Unsettled<Dmp>>;
    explicit DeferredBody(Held held) : held_(std::move(held)) {}

    Held held_;
};

}  // namespace qzfastobjects::body
