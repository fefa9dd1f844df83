/*
 * Converts the container fields that have a Python shape of their own between Python objects and
 * the core types: the compression 4-tuple, the interpretator given as a name or a code, and VFSD
 * frames. Frames arrive as any iterable of five-item iterables and go out as a list of 5-tuples.
 * On failure, every reader returns false or an empty optional with the Python error already set,
 * so callers only pass the failure on.
 */
#include "qzpyobjects/container/field_convert.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "qzfastobjects/intype/intype_names.hpp"
#include "qzpyobjects/glue/convert.hpp"
#include "qzpyobjects/glue/errors.hpp"
#include "qzpyobjects/glue/planned_bytes.hpp"
#include "qzpyobjects/glue/ref.hpp"

namespace qzpyobjects::container {
namespace {

using glue::Ref;
using qzfastobjects::common::Bytes;

// A compression tuple has exactly four fields, in the order on, use_map, alg, level.
constexpr Py_ssize_t kCompressionFields = 4;
// A frame has five items in order: type, name, abs_id, updated_ns, payload.
constexpr std::size_t kFrameItems = 5;

// The items of a frame, up to one more than a frame holds: a sixth item already decides the
// error, so an endless iterator is refused instead of read forever.
std::optional<std::vector<Ref>> frame_items(PyObject* frame) {
    Ref iterator = Ref::steal(PyObject_GetIter(frame));
    if (!iterator) return std::nullopt;
    std::vector<Ref> items;
    // The loop stops after at most six items, so a frame with six or more items reads as six and
    // then fails the size check.
    while (items.size() <= kFrameItems) {
        Ref item = Ref::steal(PyIter_Next(iterator.get()));
        if (!item) break;
        items.push_back(std::move(item));
    }
    // PyIter_Next returns null both at the end and on error; only a set error tells the two apart.
    if (PyErr_Occurred()) return std::nullopt;
    return items;
}

// Reads one frame item by item, checking each one as it goes. The first bad item returns at once
// with its error set.
std::optional<VfsdFrame> frame_from_py(PyObject* object) {
    std::optional<std::vector<Ref>> items = frame_items(object);
    if (!items) return std::nullopt;
    if (items->size() != kFrameItems) {
        glue::raise_value_error("VFSD frame must be a tuple/list of 5 items");
        return std::nullopt;
    }
    VfsdFrame frame;
    std::int64_t frame_type = 0;
    if (!glue::convert((*items)[0].get(), frame_type)) return std::nullopt;
    // frame_type must fit the 16-bit field: 65535 passes, while 65536 or -1 is refused rather than
    // truncated.
    if (frame_type < 0 || frame_type > 0xFFFF) {
        glue::raise_value_error("frame type out of range");
        return std::nullopt;
    }
    frame.frame_type = static_cast<std::uint16_t>(frame_type);
    if (!glue::convert((*items)[1].get(), frame.name)) return std::nullopt;
    Bytes abs_id;
    if (!glue::convert((*items)[2].get(), abs_id)) return std::nullopt;
    // abs_id must have exactly the length of the frame's fixed array; bytes of any other length
    // are refused before the copy.
    if (abs_id.size() != frame.abs_id.size()) {
        glue::raise_value_error("frame abs_id must be bytes(32)");
        return std::nullopt;
    }
    std::copy(abs_id.begin(), abs_id.end(), frame.abs_id.begin());
    if (!glue::convert((*items)[3].get(), frame.updated_ns)) return std::nullopt;
    // None leaves the payload absent; any other object must convert to bytes.
    if (PyObject* payload = (*items)[4].get(); payload != Py_None) {
        Bytes bytes;
        if (!glue::convert(payload, bytes)) return std::nullopt;
        frame.payload = std::move(bytes);
    }
    return frame;
}

PyObject* frame_to_py(const VfsdFrame& frame) {
    // The payload slot holds None when the frame has no payload, and otherwise a copy of its
    // bytes.
    Ref payload = frame.payload ? Ref::steal(glue::copied_bytes(*frame.payload)) : Ref::borrow(Py_None);
    Ref items[] = {
        Ref::steal(PyLong_FromUnsignedLong(frame.frame_type)),
        Ref::steal(glue::new_str(frame.name)),
        Ref::steal(glue::new_bytes(frame.abs_id)),
        Ref::steal(PyLong_FromUnsignedLongLong(frame.updated_ns)),
        std::move(payload),
    };
    // Any failed conversion stops here before packing, and each Ref releases the objects that did
    // convert.
    for (const Ref& item : items)
        if (!item) return nullptr;
    // PyTuple_Pack takes its own references, so the Refs drop theirs when items goes out of scope.
    return PyTuple_Pack(5, items[0].get(), items[1].get(), items[2].get(), items[3].get(), items[4].get());
}

}  // namespace

// Only a real tuple is accepted, not a list, and its length must be 4: a 3-tuple raises "expected
// tuple of length 4, but got tuple of length 3". Each item must convert to a uint8, so 256 fails.
// out is written only after all four items pass.
bool convert(PyObject* object, CompressionArg& out) {
    if (!PyTuple_Check(object)) {
        glue::set_downcast_error(object, "tuple");
        return false;
    }
    Py_ssize_t length = PyTuple_Size(object);
    if (length != kCompressionFields) {
        std::string message = "expected tuple of length " + std::to_string(kCompressionFields) +
                              ", but got tuple of length " + std::to_string(length);
        glue::raise_value_error(message);
        return false;
    }
    std::array<std::uint8_t, kCompressionFields> fields{};
    for (Py_ssize_t i = 0; i < kCompressionFields; ++i)
        if (!glue::convert(PyTuple_GetItem(object, i), fields[static_cast<std::size_t>(i)])) return false;
    out.value = CompressionInfo{fields[0], fields[1], fields[2], fields[3]};
    return true;
}

// The format code B packs each field as an unsigned char into a new 4-tuple.
PyObject* compression_to_py(const CompressionInfo& compression) {
    return Py_BuildValue("(BBBB)", compression.on, compression.use_map, compression.alg, compression.level);
}

PyObject* compression_to_py(const std::optional<CompressionInfo>& compression) {
    return compression ? compression_to_py(*compression) : Py_NewRef(Py_None);
}

// A str is looked up by name through interpretator_code_from_str. Any other object must convert to
// an unsigned 16-bit code, which becomes a standard interpretator without any lookup.
std::optional<Interpretator> interpretator_from_py(PyObject* object) {
    if (PyUnicode_Check(object)) {
        std::string_view name;
        if (!glue::convert(object, name)) return std::nullopt;
        return qzfastobjects::intype::interpretator_code_from_str(name);
    }
    std::uint16_t code = 0;
    if (!glue::convert(object, code)) return std::nullopt;
    return Interpretator::standard(code);
}

// A custom name comes first. Otherwise a code with a known inType name is returned as that str,
// and a code without a name as a plain int.
PyObject* interpreter_type_to_py(std::optional<std::string_view> custom_name, std::uint16_t code) {
    if (custom_name) return glue::new_str(*custom_name);
    if (std::optional<std::string_view> name = qzfastobjects::intype::intype_name(code)) return glue::new_str(*name);
    return PyLong_FromUnsignedLong(code);
}

PyObject* interpreter_type_to_py(const Interpretator& interpretator) {
    // For a custom interpretator the code passed is 0, which the custom-name branch never reads.
    if (interpretator.is_custom()) return interpreter_type_to_py(interpretator.custom_name(), 0);
    return interpreter_type_to_py(std::nullopt, interpretator.code());
}

// An absent argument, null or None, gives an empty frame list rather than an error.
std::optional<std::vector<VfsdFrame>> vfsd_frames_from_py(PyObject* payload) {
    std::vector<VfsdFrame> frames;
    if (payload == nullptr || payload == Py_None) return frames;
    Ref iterator = Ref::steal(PyObject_GetIter(payload));
    if (!iterator) return std::nullopt;
    // Frames are pulled from the iterator one at a time, so a generator works. The first bad frame
    // stops the read with its error set.
    while (Ref item = Ref::steal(PyIter_Next(iterator.get()))) {
        std::optional<VfsdFrame> frame = frame_from_py(item.get());
        if (!frame) return std::nullopt;
        frames.push_back(std::move(*frame));
    }
    // As in frame_items, a null from PyIter_Next means the end only when no error is set.
    if (PyErr_Occurred()) return std::nullopt;
    return frames;
}

// Appends one tuple per frame in order. Any failure returns null, and the Ref drops the partial
// list.
PyObject* vfsd_frames_to_py(const std::vector<VfsdFrame>& frames) {
    Ref list = Ref::steal(PyList_New(0));
    if (!list) return nullptr;
    for (const VfsdFrame& frame : frames) {
        Ref tuple = Ref::steal(frame_to_py(frame));
        if (!tuple || PyList_Append(list.get(), tuple.get()) < 0) return nullptr;
    }
    return list.release();
}

}  // namespace qzpyobjects::container
