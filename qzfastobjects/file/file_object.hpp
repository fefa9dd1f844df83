#pragma once
// A file as the source of an ITP body: its whole content, the inType that says how to read
// it and, when it came from a path, its name.

#include <optional>
#include <string>
#include <string_view>

#include "qzfastobjects/body/temp_data_object.hpp"
#include "qzfastobjects/common/bytes.hpp"
#include "qzfastobjects/common/result.hpp"
#include "qzfastobjects/file/file_bytes.hpp"
#include "qzfastobjects/file/file_error.hpp"
#include "qzfastobjects/intype/interpretator.hpp"

namespace qzfastobjects::file {

using common::Result;
using intype::Interpretator;

// The inType name given to content whose extension names no standard inType.
inline constexpr std::string_view kFallbackIntype = "bin";

struct RsFileObject {
    std::optional<std::string> name;  // UTF-8; only for an object read from a path
    Interpretator intype = Interpretator::custom(std::string(kFallbackIntype));
    FileBytes data;

    // Reads the whole file at `path` (the system's bytes for it). The inType comes from the
    // name's extension, ASCII case folded, through the extension table ("bin" for none or
    // an unknown one); the name is the last component when it is UTF-8. A failure to open
    // or read is the system error, unchanged.
    static Result<RsFileObject, FileError> from_path(std::string_view path);
    // Bytes named by an inType name: a standard name gives its code, any other text
    // ("none" and "unknown" included) a custom name. No name.
    static RsFileObject from_bytes(FileBytes data, std::string intype_name);
    // An ITP body of a copy of the content: version 0, compression left to the inType's
    // default. The name stays behind.
    body::TempDataObject to_tdo() const;

    friend bool operator==(const RsFileObject&, const RsFileObject&) = default;
};

// The inType name the file source gives a file of this name: the standard name of its
// extension, or "bin".
std::string_view intype_name_for_file(std::string_view name);

// The whole content of the file at `path`.
Result<FileBytes, FileError> read_whole_file(std::string_view path);

}  // namespace qzfastobjects::file
