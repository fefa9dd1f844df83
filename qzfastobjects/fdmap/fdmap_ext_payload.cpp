/*
 * Checks that bytes hold exactly one MessagePack value that is an fdmap extension, then returns
 * its payload as a view into those same bytes.
 */
#include "qzfastobjects/fdmap/fdmap_ext_payload.hpp"

#include "qzfastobjects/serialization/decoder.hpp"
#include "qzfastobjects/serialization/ext_code.hpp"

namespace qzfastobjects::fdmap {

Result<common::ByteSpan, WireError> fdmap_ext_payload(common::ByteSpan bytes) {
    std::size_t pos = 0;
    auto view = serialization::decode_value_view(bytes.data(), bytes.size(), pos);
    if (!view) return Unexpected(fdmap_value_error(view.error()));
    // A value followed by further bytes is refused, even though decoding it succeeded.
    if (pos != bytes.size()) return Unexpected(WireError::invalid(kFdmapValueReason));
    const auto* ext = view->get_if<serialization::view::Ext>();
    if (ext == nullptr || ext->code != serialization::ext_code::kFdmap)
        return Unexpected(WireError::invalid("not an fdmap ext"));
    return ext->payload;
}

}  // namespace qzfastobjects::fdmap
