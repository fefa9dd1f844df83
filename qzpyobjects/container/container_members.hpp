#pragma once
// The members every container class has: serialize(), deserialize(data), kind and
// compression_info. A container object never changes after construction, so members read
// its value without taking a borrow.

#include <type_traits>

#include "qzfastobjects/body/temp_data_object.hpp"
#include "qzfastobjects/common/bytes.hpp"
#include "qzpyobjects/container/field_convert.hpp"
#include "qzpyobjects/glue/planned_bytes.hpp"
#include "qzpyobjects/glue/args.hpp"
#include "qzpyobjects/glue/convert.hpp"
#include "qzpyobjects/glue/errors.hpp"
#include "qzpyobjects/glue/heavy_work.hpp"

namespace qzpyobjects::container {

inline constexpr char kSerializeDoc[] =
    "serialize($self)\n--\n\nБайты контейнера: заголовок и полезная нагрузка. ValueError, если поля не "
    "укладываются в формат.";
inline constexpr char kDeserializeDoc[] =
    "deserialize(data)\n--\n\nРазбирает байты контейнера этого типа (только bytes) в новый объект. ValueError "
    "для испорченных, неполных или чужих байтов.";

// The core container type a class holds.
template <class Class>
using NativeOf = std::remove_cvref_t<decltype(Class::value(nullptr))>;

inline const std::optional<CompressionInfo>& compression_of(const auto& container) { return container.compression; }
inline const std::optional<CompressionInfo>& compression_of(const qzfastobjects::container::FatManifest& fat) {
    return fat.compression();
}

template <class Class>
PyObject* serialize(PyObject* self) {
    const auto& container = Class::value(self);
    return glue::planned_bytes(qzfastobjects::body::payload_work_of(container),
                               [&] { return qzfastobjects::body::wire_parts_of(container); });
}

// The argument's bytes stay pinned by the call while a large input, or one that decodes to a
// large body, is decoded without the interpreter lock.
template <class Class, const auto& Sig>
PyObject* deserialize(PyObject*, const glue::Args<Sig>& args) {
    qzfastobjects::common::ByteSpan data;
    if (!args.convert(data)) return nullptr;
    auto decoded = glue::heavy_work(qzfastobjects::body::unpack_work_of(data), [&] { return NativeOf<Class>::decode(data); });
    return decoded ? Class::wrap(std::move(*decoded)) : glue::raise(decoded.error());
}

template <class Class>
PyObject* get_kind(PyObject*) {
    return glue::new_str(qzfastobjects::container::kind_name(qzfastobjects::body::kKindOf<NativeOf<Class>>));
}

template <class Class>
PyObject* get_compression_info(PyObject* self) {
    return compression_to_py(compression_of(Class::value(self)));
}

// The two shared properties, for a class's property table.
template <class Class>
PyGetSetDef kind_property() {
    return glue::property<get_kind<Class>>("kind", "Вид контейнера: \"stp\", \"itp\", \"vfsd\", \"fat\" или \"dmp\".");
}
template <class Class>
PyGetSetDef compression_info_property() {
    return glue::property<get_compression_info<Class>>(
        "compression_info", "Сжатие (on, use_map, alg, level) или None, если оно не задано.");
}

}  // namespace qzpyobjects::container
