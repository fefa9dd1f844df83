#pragma once
// STPContainer, ITPContainer, VFSDContainer, FATManifestContainer, DMPContainer: each owns one
// core container, fixed at construction, and only converts between it and Python objects.

#include <vector>

#include "qzfastobjects/body/dmp.hpp"
#include "qzfastobjects/body/itp.hpp"
#include "qzfastobjects/body/stp.hpp"
#include "qzfastobjects/container/fat_manifest.hpp"
#include "qzfastobjects/container/vfsd.hpp"
#include "qzpyobjects/glue/class_glue.hpp"

namespace qzpyobjects::container {

using qzfastobjects::body::Dmp;
using qzfastobjects::body::Itp;
using qzfastobjects::body::Stp;
using qzfastobjects::container::FatManifest;
using qzfastobjects::container::Vfsd;

struct STPContainerClass : glue::NativeClass<STPContainerClass, Stp> {
    static const glue::ClassDescription description;
    static void add_slots(std::vector<PyType_Slot>& slots);
};

struct ITPContainerClass : glue::NativeClass<ITPContainerClass, Itp> {
    static const glue::ClassDescription description;
    static void add_slots(std::vector<PyType_Slot>& slots);
};

struct VFSDContainerClass : glue::NativeClass<VFSDContainerClass, Vfsd> {
    static const glue::ClassDescription description;
    static void add_slots(std::vector<PyType_Slot>& slots);
};

struct FATManifestContainerClass : glue::NativeClass<FATManifestContainerClass, FatManifest> {
    static const glue::ClassDescription description;
    static void add_slots(std::vector<PyType_Slot>& slots);
};

struct DMPContainerClass : glue::NativeClass<DMPContainerClass, Dmp> {
    static const glue::ClassDescription description;
    static void add_slots(std::vector<PyType_Slot>& slots);
};

// The class that shows a core container type to Python.
template <class Native>
struct ClassOf;
template <>
struct ClassOf<Stp> { using type = STPContainerClass; };
template <>
struct ClassOf<Itp> { using type = ITPContainerClass; };
template <>
struct ClassOf<Vfsd> { using type = VFSDContainerClass; };
template <>
struct ClassOf<FatManifest> { using type = FATManifestContainerClass; };
template <>
struct ClassOf<Dmp> { using type = DMPContainerClass; };

// A new Python container object holding a copy of `container`.
template <class Native>
PyObject* container_to_py(const Native& container) {
    return ClassOf<Native>::type::wrap(container);
}

}  // namespace qzpyobjects::container
