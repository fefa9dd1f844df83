#pragma once
// FileObject: a file, or bytes named by an inType, as the source of an ITP body.

#include <vector>

#include "qzfastobjects/file/file_object.hpp"
#include "qzpyobjects/glue/class_glue.hpp"

namespace qzpyobjects::file {

// Immutable: every member reads the held value and hands out copies.
struct FileObjectClass : glue::NativeClass<FileObjectClass, qzfastobjects::file::RsFileObject> {
    static const glue::ClassDescription description;
    static void add_slots(std::vector<PyType_Slot>& slots);
};

}  // namespace qzpyobjects::file
