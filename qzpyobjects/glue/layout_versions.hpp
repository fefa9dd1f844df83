#pragma once
// Which interpreter versions the direct reads of object_layout.hpp know, and where those
// layouts differ between them. A pure function of the version number, without Python, so
// that the decision for a version this machine does not have is tested like any other.

#include <cstddef>
#include <optional>

namespace qzpyobjects::glue {

// Where the known versions keep what the reads take from their containers, in bytes from
// the object's start: the one place these offsets are kept (the other reads' fields lie at
// one offset for every known version; object_layout.hpp names the headers each is copied
// from).
struct KnownLayout {
    std::size_t list_items;   // PyListObject.ob_item, the pointer to the items
    std::size_t tuple_items;  // PyTupleObject.ob_item, the items themselves
};

// `version` as Py_Version gives it (0xMMmmppLS: major, minor, micro, level, serial). A
// version is known by its major and minor alone: CPython changes no object layout within a
// minor version once it is released, and the import-time self-test turns off each read that
// a pre-release laid out otherwise.
constexpr std::optional<KnownLayout> known_layout(unsigned long version) {
    const unsigned long major = version >> 24;
    const unsigned long minor = (version >> 16) & 0xFF;
    if (major != 3) return std::nullopt;
    switch (minor) {
        // Include/cpython/listobject.h of 3.12, 3.13 and 3.14: ob_item right after the
        // variable-size header (24 bytes). Include/cpython/tupleobject.h of 3.12 and 3.13:
        // the items right after that header.
        case 12:
        case 13: return KnownLayout{24, 24};
        // Include/cpython/tupleobject.h of 3.14 keeps the tuple's hash (Py_hash_t ob_hash)
        // between the header and the items.
        case 14: return KnownLayout{24, 32};
        default: return std::nullopt;
    }
}

}  // namespace qzpyobjects::glue
