/*
 * Unpacks Raw bodies and makes wire forms through glue::heavy_work, which is given the work size
 * and the task. unpack_settled either has the core unpack and settle with its own check, or reads
 * the unread value into Python objects and settles the body with that read's verdict. Failures are
 * raised as Python errors, and nullopt is returned.
 */
#include "qzpyobjects/body/body_work.hpp"

#include "qzpyobjects/conversion/packed_payload.hpp"
#include "qzpyobjects/glue/errors.hpp"
#include "qzpyobjects/glue/heavy_work.hpp"

namespace qzpyobjects::body {

using qzfastobjects::body::DeferredBody;
using qzfastobjects::common::WireError;
using qzfastobjects::serialization::ReadVerdict;

namespace {

// The core reads the value where it parses the container: one piece of work.
std::optional<TempDataObject> unpack_checked(const TempDataObject& before) {
    auto settled = glue::heavy_work(before.unpack_work(), [&]() -> qzfastobjects::common::Result<TempDataObject, WireError> {
        // QZ_TRY returns the unpack error early, so one Result carries a failure of either step.
        return QZ_TRY(DeferredBody::unpack(before)).settle_checked();
    });
    if (!settled) {
        glue::raise(settled.error());
        return std::nullopt;
    }
    return std::move(*settled);
}

}  // namespace

std::optional<TempDataObject> unpack_settled(const TempDataObject& before, ValueReader reader, glue::Ref& value) {
    if (reader == ValueReader::Core) return unpack_checked(before);
    auto deferred = glue::heavy_work(before.unpack_work(), [&] { return DeferredBody::unpack(before); });
    if (!deferred) {
        glue::raise(deferred.error());
        return std::nullopt;
    }
    // A body with no unread value settles with EncoderForm; otherwise read_received_value may
    // change the verdict it receives.
    ReadVerdict verdict = ReadVerdict::EncoderForm;
    if (const auto* unread = deferred->unread_value()) {
        value = glue::Ref::steal(conversion::read_received_value(*unread, verdict));
        // A failed Python read returns before settling, leaving nothing to keep.
        if (!value) return std::nullopt;
    }
    auto settled = glue::heavy_work(deferred->settle_work(verdict),
                                    [&] { return std::move(*deferred).settle(verdict); });
    // Only a reading the core would refuse settles nothing: the verdicts disagree.
    if (!settled) glue::raise(qzfastobjects::body::bad_msgpack_payload());
    return settled;
}

void prepare_wire(const TempDataObject& body) {
    // The result is discarded here; the body keeps what prepare_wire made, or its error.
    glue::heavy_work(body.payload_work(), [&] { (void)body.prepare_wire(); });
}

}  // namespace qzpyobjects::body
