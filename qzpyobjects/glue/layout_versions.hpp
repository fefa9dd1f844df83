#pragma once
// Which interpreter versions the direct reads of object_layout.hpp know, and where those
// layouts differ between them. A pure function of the version number, without Python, so
// that the decision for a version this machine does not have is tested like any other.

#include <cstddef>
#include <optional>

namespace qzpyobjects::glue {

// What differs between the known versions, in bytes from the object's start.
struct KnownLayout {
    std::size_t tuple_items;  // PyTupleObject.ob_item
};

// `version` as Py_Version gives it (0xMMmmppLS: major, minor, micro, level, serial). A
// version is known by its major and minor alone: CPython changes no object layout within a
// minor version once it is released, and the import-time self-test catches a pre-release
// that differs.
constexpr std::optional<KnownLayout> known_layout(unsigned long version) {
    const unsigned long major = version >> 24;
    const unsigned long minor = (version >> 16) & 0xFF;
    if (major != 3) return std::nullopt;
    switch (minor) {
        // Include/cpython/tupleobject.h of 3.12 and 3.13: the items right after the
        // variable-size header.
        case 12:
        case 13: return KnownLayout{24};
        // 3.14 keeps the tuple's hash (ob_hash) between the header and the items.
        case 14: return KnownLayout{32};
        default: return std::nullopt;
    }
}

}  // namespace qzpyobjects::glue
