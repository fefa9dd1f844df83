/*
 * Builds file objects either from a path, reading the whole file and taking the inType from the
 * name's extension, or from given bytes and an inType name, and turns them into ITP bodies.
 */
#include "qzfastobjects/file/file_object.hpp"

#include "qzfastobjects/body/itp.hpp"
#include "qzfastobjects/common/utf8.hpp"
#include "qzfastobjects/file/path_parts.hpp"
#include "qzfastobjects/intype/extension_table.hpp"

namespace qzfastobjects::file {

std::string_view intype_name_for_file(std::string_view name) {
    const auto extension = name_extension(name);
    // Extensions that are not UTF-8 count as none, whatever bytes they hold.
    if (!extension || !common::is_valid_utf8(*extension)) return kFallbackIntype;
    return intype::intype_from_extension(*extension).value_or(kFallbackIntype);
}

Result<RsFileObject, FileError> RsFileObject::from_path(std::string_view path) {
    auto data = read_whole_file(path);
    if (!data) return common::Unexpected(data.error());

    RsFileObject file;
    file.data = std::move(*data);
    const auto name = last_component(path);
    // A path with no usable last component gets the inType of an empty name, which has no
    // extension and so falls back to "bin".
    file.intype = intype::interpretator_code_from_str(intype_name_for_file(name.value_or(std::string_view())));
    // A name that is not UTF-8 can still have given its inType above, but it is not kept.
    if (name && common::is_valid_utf8(*name)) file.name = std::string(*name);
    return file;
}

RsFileObject RsFileObject::from_bytes(FileBytes data, std::string intype_name) {
    return RsFileObject{std::nullopt, intype::interpretator_code_from_name(std::move(intype_name)), std::move(data)};
}

body::TempDataObject RsFileObject::to_tdo() const {
    return body::TempDataObject(body::Itp::make(intype, common::SharedBytes::copy_of(data)));
}

}  // namespace qzfastobjects::file
