/*
 * Implements the Python FileObject class around the core RsFileObject. An instance is built from a
 * path or from bytes, by the constructor or by the static from_path, from_bytes and deserialize
 * methods. to_tdo turns it into a TempDataObject body, and read-only properties and a repr expose
 * the rest. Every path read goes through read_file, which lets go of the interpreter lock for the
 * read alone. Getters and repr read Class::value without a borrow. repr asks CPython whether each
 * non-ASCII code point is printable, through a callback that carries a failure flag back to
 * file_repr.
 */
#include "qzpyobjects/file/file_object.hpp"

#include <optional>
#include <string>

#include "qzfastobjects/common/utf8.hpp"
#include "qzfastobjects/file/file_repr.hpp"
#include "qzpyobjects/file/file_body.hpp"
#include "qzpyobjects/file/file_args.hpp"
#include "qzpyobjects/glue/args.hpp"
#include "qzpyobjects/glue/convert.hpp"
#include "qzpyobjects/glue/errors.hpp"
#include "qzpyobjects/glue/members.hpp"

namespace qzpyobjects::file {
namespace {

using Class = FileObjectClass;
using qzfastobjects::file::RsFileObject;
namespace intype = qzfastobjects::intype;

// Reads the file with the interpreter lock let go for the read alone: the path is
// converted before, and the error is raised after, with the lock held again.
bool read_file(const FsPath& path, RsFileObject& out) {
    // The lambda is invoked immediately, so `unlocked` is destroyed and the lock is held again
    // before `read` is examined. glue::raise needs the lock.
    auto read = [&] {
        glue::WithoutGil unlocked;
        return RsFileObject::from_path(path.bytes);
    }();
    if (!read) {
        glue::raise(read.error());
        return false;
    }
    out = std::move(*read);
    return true;
}

// Three parameters, with mime_type and name defaulting to None.
constexpr auto construct = glue::constructor("FileObject", {"path_or_data", {"mime_type", "None"}, {"name", "None"}},
    "FileObject(path_or_data, mime_type=None, name=None)\n--\n\n"
    "Файл как источник тела ITP: тонкая обёртка над объектом ядра, которое само строит его, "
    "читает файл целиком (без блокировки интерпретатора) и собирает тело.\n\n"
    "path_or_data: путь (str, bytes-путь или объект с __fspath__) либо данные bytes/bytearray; "
    "для данных mime_type обязателен. mime_type: имя inType (например \"png\" или \"html\"), "
    "а не тип MIME; для файла заменяет тип, выведенный из расширения. name: имя вместо имени файла.");

// bytes and bytearray are data; anything else is a path. Returns false with the error set.
bool from_argument(PyObject* path_or_data, const std::optional<std::string>& mime_type, RsFileObject& out) {
    // These checks must come before path conversion, because os.fspath would also accept bytes as
    // a path. Here bytes and bytearray always mean data.
    if (PyBytes_Check(path_or_data) || PyByteArray_Check(path_or_data)) {
        // Checked before copying, so data without a type is refused without any copy being made.
        if (!mime_type) {
            glue::raise_value_error("Для данных bytes требуется указать mime_type");
            return false;
        }
        FileData data;
        if (!convert(path_or_data, data)) return false;
        out = RsFileObject::from_bytes(std::move(data.bytes), *mime_type);
        return true;
    }
    FsPath path;
    if (!convert(path_or_data, path) || !read_file(path, out)) return false;
    // For a path, a given mime_type replaces the intype inferred on reading.
    // interpretator_code_from_str maps the name.
    if (mime_type) out.intype = intype::interpretator_code_from_str(*mime_type);
    return true;
}

PyObject* file_new(PyTypeObject* type, const glue::Args<construct>& args) {
    // None or left out is not given; each is converted before the first argument is used.
    std::optional<std::string> mime_type;
    std::optional<std::string> name;
    // mime_type and name are converted before args[0] is touched. A bad type therefore fails
    // before any file is read. emplace makes the optional engaged first, so the conversion writes
    // into it.
    if (args[1] && !args.convert_one<1>(mime_type.emplace())) return nullptr;
    if (args[2] && !args.convert_one<2>(name.emplace())) return nullptr;
    RsFileObject file;
    if (!from_argument(args[0], mime_type, file)) return nullptr;
    // Replaces the file's name only when name was given. Otherwise the name taken from the path,
    // or none for data, stays.
    if (name) file.name = std::move(name);
    return Class::wrap_of_type(type, std::move(file));
}

constexpr auto from_path_sig = glue::static_method("FileObject", "from_path", {"path"},
    "from_path(path)\n--\n\n"
    "Читает файл целиком; имя берётся из пути, inType из расширения (\"bin\", если его нет "
    "или оно не в таблице). Ошибка чтения: OSError.");

// Converts the path, then reads it with the lock released. Either failure returns nullptr.
PyObject* from_path(PyObject*, const glue::Args<from_path_sig>& args) {
    FsPath path;
    RsFileObject file;
    if (!args.convert(path) || !read_file(path, file)) return nullptr;
    return Class::wrap(std::move(file));
}

constexpr auto from_bytes_sig = glue::static_method("FileObject", "from_bytes", {"data", "mime_type"},
    "from_bytes(data, mime_type)\n--\n\n"
    "Объект без имени из байтов (bytes, bytearray или последовательность целых 0..255) и имени inType.");

constexpr auto deserialize_sig = glue::static_method("FileObject", "deserialize", {"data", "mime_type"},
    "deserialize(data, mime_type)\n--\n\n"
    "То же, что from_bytes.");

// A template, so this one body serves both from_bytes and deserialize, each with its own signature
// and docstring.
template <const auto& Sig>
PyObject* from_bytes(PyObject*, const glue::Args<Sig>& args) {
    FileData data;
    std::string mime_type;
    if (!args.convert(data, mime_type)) return nullptr;
    return Class::wrap(RsFileObject::from_bytes(std::move(data.bytes), std::move(mime_type)));
}

constexpr auto to_tdo_sig = glue::method("FileObject", "to_tdo",
    "to_tdo($self)\n--\n\n"
    "Новый TempDataObject с контейнером ITP: этот inType, interpretatorVersion 0, сжатие по "
    "умолчанию для inType.");

// Takes no borrow. The core builds the body, and wrap_body moves it into a new TempDataObject.
PyObject* to_tdo(PyObject* self) { return wrap_body(Class::value(self).to_tdo()); }

// The new bytes object holds a copy, so changing it leaves the file's data alone.
PyObject* get_data(PyObject* self) { return glue::new_bytes(qzfastobjects::file::as_span(Class::value(self).data)); }

PyObject* get_name(PyObject* self) {
    const auto& name = Class::value(self).name;
    if (!name) Py_RETURN_NONE;
    return glue::new_str(*name);
}

// Gives the inType's name through intype_mime_name, not a MIME type.
PyObject* get_mime_type(PyObject* self) { return glue::new_str(intype::intype_mime_name(Class::value(self).intype)); }

// The data is validated first. Invalid UTF-8 returns the result of raise_value_error instead of a
// str.
PyObject* get_text(PyObject* self) {
    const auto data = qzfastobjects::file::as_span(Class::value(self).data);
    if (!qzfastobjects::common::is_valid_utf8(data))
        return glue::raise_value_error("FileObject.text: data is not valid UTF-8");
    return glue::new_str(qzfastobjects::common::as_text(data));
}

// CPython's own judgement, as str.isprintable() gives it, so the name reads as a str's
// repr would show it. A failure to ask leaves its error set for the caller.
struct PrintableCheck {
    bool failed = false;
};

// ASCII is decided locally, with no Python call: 0x20 to 0x7E is printable, so 'A' (0x41) is
// printable and 0x7F is not. Once a call has failed, every later non-ASCII code point answers true
// without another call, so the first error stays set.
bool python_printable(char32_t code_point, void* context) {
    auto& check = *static_cast<PrintableCheck*>(context);
    if (code_point < 0x80) return code_point >= 0x20 && code_point < 0x7F;
    if (check.failed) return true;
    glue::Ref character = glue::Ref::steal(PyUnicode_FromOrdinal(static_cast<int>(code_point)));
    glue::Ref answer = character ? glue::Ref::steal(PyObject_CallMethod(character.get(), "isprintable", nullptr))
                                 : glue::Ref();
    // PyObject_IsTrue gives -1 on error. Such a failure, or a missing character or answer, sets
    // the flag and counts as printable.
    const int printable = answer ? PyObject_IsTrue(answer.get()) : -1;
    if (printable < 0) check.failed = true;
    return printable != 0;
}

// If any check failed, the built text is dropped and nullptr is returned, with the Python error
// from that check still set.
PyObject* file_repr(PyObject* self) {
    PrintableCheck check;
    const std::string text = qzfastobjects::file::file_repr(Class::value(self), python_printable, &check);
    return check.failed ? nullptr : glue::new_str(text);
}

PyMethodDef methods[] = {
    glue::method_def<from_path_sig, from_path>(),
    glue::method_def<from_bytes_sig, from_bytes<from_bytes_sig>>(),
    glue::method_def<deserialize_sig, from_bytes<deserialize_sig>>(),
    glue::method_def<to_tdo_sig, to_tdo>(),
    {},
};

PyGetSetDef properties[] = {
    glue::property<get_data>("data", "Содержимое: копия байтов."),
    glue::property<get_name>("name", "Имя файла (str) или None."),
    glue::property<get_mime_type>("mime_type", "Имя inType (например \"png\"), а не тип MIME."),
    glue::property<get_text>("text", "Содержимое, декодированное как UTF-8."),
    {},
};

}  // namespace

const glue::ClassDescription FileObjectClass::description = {
    "FileObject", "qzpyobjects.net.objects.FileObject", construct.doc};

// Adds the constructor, methods, properties and repr slots together.
void FileObjectClass::add_slots(std::vector<PyType_Slot>& slots) {
    slots.insert(slots.end(), {
        glue::slot::constructor<construct, file_new>(),
        glue::slot::methods(methods),
        glue::slot::properties(properties),
        glue::slot::repr<file_repr>(),
    });
}

}  // namespace qzpyobjects::file
