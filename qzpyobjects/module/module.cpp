// The module's only export and the body that fills it at import. Nothing else runs at
// import but the check of the interpreter's object layouts (glue/object_layout.hpp): no
// file is read, no thread started, no setting consulted.

#include <span>

#include "qzpyobjects/body/temp_data_object_class.hpp"
#include "qzpyobjects/commands/command_object.hpp"
#include "qzpyobjects/container/container_classes.hpp"
#include "qzpyobjects/conversion/interpreter_caches.hpp"
#include "qzpyobjects/conversion/msgpack_roads.hpp"
#include "qzpyobjects/cookies/cookies_class.hpp"
#include "qzpyobjects/domain/domain_classes.hpp"
#include "qzpyobjects/file/file_object.hpp"
#include "qzpyobjects/glue/convert.hpp"
#include "qzpyobjects/glue/entry.hpp"
#include "qzpyobjects/glue/module_add.hpp"
#include "qzpyobjects/glue/object_layout.hpp"
#include "qzpyobjects/header/container_header_function.hpp"
#include "qzpyobjects/m1/m1_functions.hpp"
#include "qzpyobjects/message/qz_request_class.hpp"
#include "qzpyobjects/message/qz_response_class.hpp"
#include "qzpyobjects/msgpack/msgpack_functions.hpp"
#include "qzpyobjects/payload/payload_classes.hpp"
#include "qzpyobjects/server_side/server_views.hpp"
#include "qzpyobjects/tables/core_tables.hpp"
#include "qzpyobjects/typed/typed_functions.hpp"
#include "qzpyobjects/typed/typed_value.hpp"
#include "qzpyobjects/url/url_object.hpp"
#include "qzpyobjects/url/url_params_view.hpp"
#include "qzpyobjects/user_friendly/user_friendly_functions.hpp"
#include "qzpyobjects/zvis/zvis_object.hpp"

namespace qzpyobjects {
namespace {

using namespace glue;

// Everything the module adds, one row per name, in the order of __all__ (which follows
// from it).
const ModuleItem kModuleItems[] = {
    // Domain, identity, URL, command and cookie classes.
    class_item<domain::QZDomainClass>(),
    class_item<domain::CompiledDomainPatternClass>(),
    class_item<domain::DomainMatcherClass>(),
    class_item<domain::DomainMatcherListClass>(),
    class_item<domain::DomainMatcherDictClass>(),
    class_item<zvis::ZVISObjectClass>(),
    class_item<url::UrlClass>(),
    class_item<url::UrlParamsClass>(),
    class_item<commands::CommandObjectClass>(),
    class_item<cookies::CookiesClass>(),
    class_item<cookies::DictViewClass>(),
    // Payload iteration classes.
    class_item<payload::PayloadAwaitableClass>(),
    class_item<payload::ContainerInfoClass>(),
    class_item<payload::ChunkAsyncIterClass>(),
    class_item<payload::PayloadIterClass>(),
    // Container, body, server-side view and message classes.
    class_item<container::STPContainerClass>(),
    class_item<container::ITPContainerClass>(),
    class_item<container::VFSDContainerClass>(),
    class_item<container::FATManifestContainerClass>(),
    class_item<container::DMPContainerClass>(),
    class_item<body::TempDataObjectClass>(),
    class_item<server_side::QzClientViewClass>(),
    class_item<server_side::QzObjectViewClass>(),
    class_item<message::QZRequestClass>(),
    class_item<message::QZResponseClass>(),
    // Core tables.
    function_item<tables::core_tables_function>(),
    // The container header function and what goes with it.
    function_item<header::unpack_temp_data_header_function>(),
    item(&header::add_incomplete_frame_error),
    int_item<"DMP_CONTAINER_TYPE", 5>(),  // the wire type code of DMP containers
    // Cipher and text codec functions.
    function_item<m1::m1_fast_decrypt_function>(),
    function_item<m1::m1_fast_encrypt_function>(),
    function_item<user_friendly::user_friendly_encode_function>(),
    function_item<user_friendly::user_friendly_decode_function>(),
    // MessagePack functions.
    function_item<msgpack::msgpack_decode_function>(),
    function_item<msgpack::msgpack_encode_function>(),
    // Typed values.
    class_item<typed::TypedValueClass>(),
    function_item<typed::num_array_function>(),
    function_item<typed::var_array_function>(),
    function_item<typed::typed_map_function>(),
    function_item<typed::u256_function>(),
    // Files.
    class_item<file::FileObjectClass>(),
};

int module_exec(PyObject* module) {
    return guarded<int>(-1, [&] {
        if (!PyModule_Check(module)) {
            set_downcast_error(module, "module");
            return -1;
        }
#ifndef QZ_NO_DIRECT_READS  // a build whose tests compare the reads through the API alone
        if (!enable_direct_reads()) return -1;
#endif
        conversion::choose_roads();
        return add_module_items(module, kModuleItems) ? 0 : -1;
    });
}

// The MessagePack roads' caches outlive calls, not the module.
void module_free(void*) { conversion::release_interpreter_caches(); }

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
    module_free,
};

}  // namespace
}  // namespace qzpyobjects

extern "C" __attribute__((visibility("default"))) PyObject* PyInit__qzobjects() {
    return PyModuleDef_Init(&qzpyobjects::module_def);
}
