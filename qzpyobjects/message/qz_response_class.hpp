#pragma once
// _QZResponse: the native core of a protocol response. The framework's public response
// class (an Exception subclass, so that a response can be raised) holds one and delegates
// to it; this is the one class of the module Python may subclass.

#include <vector>

#include "qzfastobjects/message/rs_qz_response.hpp"
#include "qzpyobjects/glue/class_glue.hpp"
#include "qzpyobjects/message/message_args.hpp"
#include "qzpyobjects/message/message_results.hpp"
#include "qzpyobjects/message/message_state.hpp"

namespace qzpyobjects::message {

using ResponseState = MessageState<qzfastobjects::message::RsQzResponse>;

struct QZResponseClass : glue::NativeClass<QZResponseClass, ResponseState> {
    static const glue::ClassDescription description;
    static void add_slots(std::vector<PyType_Slot>& slots);
};

}  // namespace qzpyobjects::message
