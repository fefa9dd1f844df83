/*
 * Turns a received body into one held in a DeferredBody. Raw bytes whose first two bytes, read
 * big-endian, name an STP or DMP container keep their value unread. Other Raw bytes are parsed in
 * full by TempDataObject::from_shared, and a non-Raw body is held as it is. check reads the unread
 * value with checked_verdict. settle consumes the object and yields the body to keep for a
 * verdict, settle_checked chains check into settle, and settle_work prices that settling.
 */
#include "qzfastobjects/body/deferred_body.hpp"

#include "qzfastobjects/common/bytes.hpp"

namespace qzfastobjects::body {

using common::Unexpected;

namespace {

// An absent container stays absent; a present one is moved into a body.
template <class Container>
std::optional<TempDataObject> as_body(std::optional<Container> container) {
    if (!container) return std::nullopt;
    return TempDataObject(std::move(*container));
}

}  // namespace

Result<DeferredBody, WireError> DeferredBody::unpack(const TempDataObject& body) {
    const auto* raw = body.get_if<TempDataObject::Raw>();
    if (raw == nullptr) return DeferredBody(Held(body));
    const SharedBytes& bytes = raw->bytes;
    // At least two bytes are needed for the kind code; shorter Raw bytes go straight to the full
    // parse.
    if (bytes.size() >= 2) {
        switch (static_cast<ContainerKind>(common::get_be(bytes.data(), 2))) {
            case ContainerKind::Stp: return DeferredBody(Held(QZ_TRY(Stp::receive(bytes))));
            case ContainerKind::Dmp: return DeferredBody(Held(QZ_TRY(Dmp::receive(bytes))));
            default: break;
        }
    }
    // Every kind other than STP or DMP is parsed completely here, so it has nothing left to read.
    return DeferredBody(Held(QZ_TRY(TempDataObject::from_shared(bytes))));
}

const SharedBytes* DeferredBody::unread_value() const {
    if (const auto* stp = std::get_if<Unsettled<Stp>>(&held_)) return &stp->value;
    if (const auto* dmp = std::get_if<Unsettled<Dmp>>(&held_)) return &dmp->value;
    return nullptr;
}

ReadVerdict DeferredBody::check() const {
    const SharedBytes* value = unread_value();
    // With no value to read, the verdict does not change what settle returns for a held
    // TempDataObject, unless the caller passes Failed.
    return value ? checked_verdict(*value) : ReadVerdict::EncoderForm;
}

std::optional<TempDataObject> DeferredBody::settle(ReadVerdict verdict) && {
    // Failed is checked first, so even a body that was already fully parsed is dropped.
    if (verdict == ReadVerdict::Failed) return std::nullopt;
    if (auto* parsed = std::get_if<TempDataObject>(&held_)) return std::move(*parsed);
    if (auto* stp = std::get_if<Unsettled<Stp>>(&held_)) return as_body(std::move(*stp).settle(verdict));
    // After the other two alternatives are ruled out, only the DMP alternative can remain.
    return as_body(std::move(std::get<Unsettled<Dmp>>(held_)).settle(verdict));
}

Result<TempDataObject, WireError> DeferredBody::settle_checked() && {
    const ReadVerdict verdict = check();
    std::optional<TempDataObject> settled = std::move(*this).settle(verdict);
    if (!settled) return Unexpected(bad_msgpack_payload());
    return std::move(*settled);
}

std::size_t DeferredBody::settle_work(ReadVerdict verdict) const {
    const SharedBytes* value = unread_value();
    // Only OtherSpelling costs work, equal to the value's size. For example, a 1000-byte value
    // gives 1000 under OtherSpelling and 0 under any other verdict.
    return value && verdict == ReadVerdict::OtherSpelling ? value->size() : 0;
}

}  // namespace qzfastobjects::body
