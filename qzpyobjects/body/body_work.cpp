#include "qzpyobjects/body/unpack_outside.hpp"

#include "qzpyobjects/glue/errors.hpp"
#include "qzpyobjects/glue/heavy_work.hpp"

namespace qzpyobjects::body {

std::optional<TempDataObject> unpack_outside(const TempDataObject& before) {
    auto unpacked = glue::heavy_work(before.payload_work(), [&] { return before.unpacked_copy(); });
    if (!unpacked) {
        glue::raise(unpacked.error());
        return std::nullopt;
    }
    return std::move(*unpacked);
}

}  // namespace qzpyobjects::body
