#include "qzpyobjects/body/body_work.hpp"

#include "qzpyobjects/glue/errors.hpp"
#include "qzpyobjects/glue/heavy_work.hpp"

namespace qzpyobjects::body {

std::optional<TempDataObject> unpack_outside(const TempDataObject& before, ValueCheck check) {
    auto unpacked = glue::heavy_work(before.unpack_work(), [&] { return before.unpacked_copy(check); });
    if (!unpacked) {
        glue::raise(unpacked.error());
        return std::nullopt;
    }
    return std::move(*unpacked);
}

void prepare_wire(const TempDataObject& body) {
    glue::heavy_work(body.payload_work(), [&] { (void)body.prepare_wire(); });
}

}  // namespace qzpyobjects::body
