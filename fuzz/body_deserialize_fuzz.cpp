// TempDataObject::deserialize with unpacking over arbitrary bytes. What parses must write
// again (a FAT manifest of no parts and values nested deeper than the encoder takes aside),
// and its written form must parse back to a body that writes the same bytes. The held Raw
// form must agree with the parsed one: the same type code, and a trivial Raw body parses to
// a trivial STP. Unpacking in place must match parsing at once, and so must the deferred road
// the binding takes, settled by the core's verdict: a failed verdict keeps nothing, and bytes
// in the encoder's form encoded anew are the same body. An STP or DMP value is held as the
// encoder writes it.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "qzfastobjects/body/deferred_body.hpp"
#include "qzfastobjects/body/temp_data_object.hpp"
#include "qzfastobjects/serialization/encoder.hpp"

using namespace qzfastobjects;
using namespace qzfastobjects::body;

namespace {

// Bodies that decompress to more than this are not written back: compressing them again
// at the strongest level would cost seconds per run, and the write path is not what this
// target is after.
constexpr std::size_t kRewriteLimit = std::size_t{64} << 10;

void check(bool condition) {
    if (!condition) std::abort();
}

std::size_t held_size(const TempDataObject& body) {
    if (const auto* stp = body.get_if<Stp>()) return stp->payload.shared().size();
    if (const auto* dmp = body.get_if<Dmp>()) return dmp->payload.shared().size();
    if (const auto* itp = body.get_if<Itp>()) return itp->payload.size();
    if (const auto* fat = body.get_if<FatManifest>()) return fat->payload().size();
    std::size_t total = 0;
    if (const auto* vfsd = body.get_if<Vfsd>())
        for (const auto& frame : vfsd->frames) total += frame.name.size() + (frame.payload ? frame.payload->size() : 0);
    return total;
}

// An STP or DMP value is held as the encoder writes it, whatever form it came in; refused
// only when the encoder refuses it too.
void check_value_form(const TempDataObject& body) {
    const PackedValue* payload = nullptr;
    if (const auto* stp = body.get_if<Stp>()) payload = &stp->payload;
    if (const auto* dmp = body.get_if<Dmp>()) payload = &dmp->payload;
    if (payload == nullptr) return;
    const auto encoded = serialization::encode_value_to_vec(*payload->value());
    check(encoded.has_value() != payload->is_refused());
    if (encoded) check(payload->bytes()->size() == encoded->size() &&
                       std::equal(encoded->begin(), encoded->end(), payload->bytes()->begin()));
}

// A write may fail only where the decoders accept more than the writers.
bool may_refuse(const TempDataObject& body, const WireError& error) {
    if (body.get_if<FatManifest>()) return error.reason() == "parts_count must be > 0";
    return (body.get_if<Stp>() || body.get_if<Dmp>()) && error.reason() == "bad msgpack payload";
}

// The deferred road agrees with parsing at once (`parsed`).
void check_deferred(const TempDataObject& raw, const Result<TempDataObject, WireError>& parsed) {
    const auto deferred = DeferredBody::unpack(raw);
    if (!deferred) {
        check(!parsed && parsed.error() == deferred.error());
        return;
    }
    const ReadVerdict verdict = deferred->check();
    check(!DeferredBody(*deferred).settle(ReadVerdict::Failed));
    const auto settled = DeferredBody(*deferred).settle(verdict);
    check(settled.has_value() == parsed.has_value());
    if (!settled) {
        check(verdict == ReadVerdict::Failed && parsed.error().reason() == "bad msgpack payload");
        return;
    }
    check(*settled == *parsed);
    const SharedBytes* value = deferred->unread_value();
    if (verdict == ReadVerdict::EncoderForm && value != nullptr && value->size() <= kRewriteLimit)
        check(*DeferredBody(*deferred).settle(ReadVerdict::OtherSpelling) == *settled);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Bytes input(data, data + size);

    TempDataObject held = *TempDataObject::deserialize(input, false);
    check(held.is_raw() && held.to_wire()->bytes().size() == size);
    const auto raw_code = held.container_type_code();
    const bool raw_trivial = held.is_trivial();

    const auto parsed = TempDataObject::deserialize(input, true);
    check_deferred(held, parsed);
    const auto unpacked = held.unpack_in_place();
    check(parsed.has_value() == unpacked.has_value());
    if (!parsed) {
        check(!raw_trivial);
        check(parsed.error() == unpacked.error());
        check(held.is_raw() && held.get_if<TempDataObject::Raw>()->bytes == input);
        return 0;
    }
    check(!parsed->is_raw() && !parsed->is_empty() && *unpacked);
    check(raw_code.has_value() && *raw_code == *parsed->container_type_code());
    check(!raw_trivial || (parsed->get_if<Stp>() != nullptr && parsed->is_trivial()));

    if (held_size(*parsed) > kRewriteLimit) return 0;
    check_value_form(*parsed);
    const auto written = parsed->to_bytes();
    if (!written) {
        check(may_refuse(*parsed, written.error()));
        return 0;
    }
    const auto again = TempDataObject::from_bytes(**written);
    check(again.has_value() && again->container_type_code()->value() == raw_code->value());
    const auto rewritten = again->to_bytes();
    check(rewritten.has_value() && *rewritten == *written);
    return 0;
}
