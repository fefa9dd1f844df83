// The module's only export and the body that fills it at import. Nothing else runs at
// import: no file is read, no thread started, no setting consulted.

#include "qzpyobjects/glue/class_glue.hpp"
#include "qzpyobjects/glue/convert.hpp"
#include "qzpyobjects/glue/entry.hpp"
#include "qzpyobjects/glue/module_add.hpp"
#include "qzpyobjects/glue/ref.hpp"
#include "qzpyobjects/module/registry.hpp"

namespace qzpyobjects {
namespace {

using glue::Ref;

// The wire type code of DMP containers.
constexpr long kDmpContainerType = 5;

bool register_header_items(PyObject* module) {
    Ref dmp = Ref::steal(PyLong_FromLong(kDmpContainerType));
    return dmp && glue::module_add(module, "DMP_CONTAINER_TYPE", dmp.get());
}

// The attribute order here is the order of __all__.
bool module_init(PyObject* module) {
    return add_zvis_object_class(module) &&
           add_command_object_class(module) &&
           register_header_items(module) &&
           register_codec_functions(module) &&
           register_msgpack_functions(module) &&
           register_typed_functions(module);
}

int module_exec(PyObject* module) {
    return glue::guarded<int>(-1, [&] {
        if (!PyModule_Check(module)) {
            glue::set_downcast_error(module, "module");
            return -1;
        }
        return module_init(module) ? 0 : -1;
    });
}

PyModuleDef_Slot module_slots[] = {
    {Py_mod_exec, reinterpret_cast<void*>(&module_exec)},
    {0, nullptr},
};

PyModuleDef module_def = {
    PyModuleDef_HEAD_INIT,
    "_qzobjects",
    "Нативное ядро объектного слоя qz: протокольные сообщения, значения и их двоичные формы.",
    0,
    nullptr,
    module_slots,
    nullptr,
    nullptr,
    nullptr,
};

}  // namespace
}  // namespace qzpyobjects

extern "C" __attribute__((visibility("default"))) PyObject* PyInit__qzobjects() {
    return PyModuleDef_Init(&qzpyobjects::module_def);
}
