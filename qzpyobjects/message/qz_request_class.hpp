#pragma once
// QZRequest: the Python face of one protocol request, built from Python arguments or parsed
// from a frame, with the server-side views over it.

#include <vector>

#include "qzfastobjects/message/rs_qz_request.hpp"
#include "qzpyobjects/glue/class_glue.hpp"
#include "qzpyobjects/message/message_args.hpp"
#include "qzpyobjects/message/message_results.hpp"
#include "qzpyobjects/message/message_state.hpp"

namespace qzpyobjects::message {

using RequestState = MessageState<qzfastobjects::message::RsQzRequest>;

struct QZRequestClass : glue::NativeClass<QZRequestClass, RequestState> {
    static const glue::ClassDescription description;
    static void add_slots(std::vector<PyType_Slot>& slots);
};

}  // namespace qzpyobjects::message
