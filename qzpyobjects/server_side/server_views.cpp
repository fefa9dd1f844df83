// Each access borrows the request behind the view only for its own duration: shared to
// read, exclusive to write. A borrow the request already holds at that moment is a fault,
// not a RuntimeError, since the view's caller never asked for the request itself.

#include "qzpyobjects/server_side/server_views.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "qzfastobjects/server_side/client_fields.hpp"
#include "qzfastobjects/server_side/client_writers.hpp"
#include "qzfastobjects/server_side/object_fields.hpp"
#include "qzpyobjects/glue/convert.hpp"
#include "qzpyobjects/glue/errors.hpp"
#include "qzpyobjects/glue/members.hpp"
#include "qzpyobjects/message/qz_request_class.hpp"
#include "qzpyobjects/message/request_views.hpp"

namespace qzpyobjects::server_side {
namespace {

using glue::Ref;
using message::QZRequestClass;
using qzfastobjects::message::RsQzRequest;
namespace core = qzfastobjects::server_side;
using core::WideInt;

// Integers come from Int or UInt cookie values, so each fits one of the two 64-bit forms.
PyObject* new_int(WideInt value) {
    // Negative values go through long long and the rest through unsigned long long, so a UInt
    // above the long long range keeps its value: -5 takes the first branch, 2^63 the second.
    if (value < 0) return PyLong_FromLongLong(static_cast<long long>(value));
    return PyLong_FromUnsignedLongLong(static_cast<unsigned long long>(value));
}

// Runs `read` on the request behind the view under both borrows.
template <class View, class Read>
PyObject* read_request(PyObject* self, Read read) {
    // The view is borrowed first, then the request it wraps; the request is handed to read as
    // const, so a reader cannot change it.
    auto view = View::borrow_shared(self);
    if (!view) return nullptr;
    auto request = QZRequestClass::plain_shared(view->get());
    return read(static_cast<const RsQzRequest&>(request->core));
}

// Only QzClientView has setters, so only its class is borrowed here; the view itself stays shared,
// while the request is borrowed exclusively.
template <class Write>
int write_request(PyObject* self, Write write) {
    auto view = QzClientViewClass::borrow_shared(self);
    if (!view) return -1;
    auto request = QZRequestClass::plain_exclusive(view->get());
    // write returns success or an error; the error is raised and -1 returned, and 0 is the
    // setter's success, by the CPython setter convention.
    auto done = write(request->core);
    if (!done) {
        glue::raise(done.error());
        return -1;
    }
    return 0;
}

// QzClientView.

PyObject* client_domain(PyObject* self) {
    return read_request<QzClientViewClass>(self, [](const RsQzRequest& request) -> PyObject* {
        auto domain = core::client_domain(request);
        // With no domain in the request, the property reads as None rather than raising.
        if (!domain) Py_RETURN_NONE;
        return glue::new_str(*domain);
    });
}

int set_client_domain(PyObject* self, PyObject* value) {
    std::string domain;
    // The value is converted before the request is borrowed, so a value that fails to convert
    // leaves the request untouched; "domain" names the argument in the conversion error.
    if (!glue::arg(value, "domain", domain)) return -1;
    return write_request(self, [&](RsQzRequest& request) { return core::set_client_domain(request, domain); });
}

PyObject* client_type_int(PyObject* self) {
    return read_request<QzClientViewClass>(self, [](const RsQzRequest& request) -> PyObject* {
        auto code = core::client_type_code(request);
        // A missing client type code raises KeyError('client-type'), as a failed lookup of that
        // key would.
        if (!code) return glue::raise_text(PyExc_KeyError, "'client-type'");
        return new_int(*code);
    });
}

PyObject* client_type_name(PyObject* self) {
    return read_request<QzClientViewClass>(self, [](const RsQzRequest& request) -> PyObject* {
        auto name = core::client_type_name(request);
        // KeyError is raised only when client_type_name returns nothing.
        if (!name) return glue::raise_text(PyExc_KeyError, "unknown client-type");
        return glue::new_str(*name);
    });
}

PyObject* remote_addr(PyObject* self) {
    return read_request<QzClientViewClass>(self, [](const RsQzRequest& request) -> PyObject* {
        auto addr = core::remote_addr(request);
        // No address reads as an empty tuple, not None.
        if (!addr) return PyTuple_New(0);
        Ref ip = Ref::steal(glue::new_str(addr->ip));
        Ref port = Ref::steal(new_int(addr->port));
        // Both items are built before the tuple; if either fails, nullptr is returned with that
        // error, and the Ref releases the other.
        return ip && port ? PyTuple_Pack(2, ip.get(), port.get()) : nullptr;
    });
}

// None stores nil; otherwise a tuple (ip str, port int) of exactly two items.
bool remote_addr_arg(PyObject* value, std::optional<core::RemoteAddrInput>& out) {
    // None leaves out empty, and set_remote_addr is then given no address.
    if (value == Py_None) return true;
    // The type is checked before the length; PyTuple_Check also accepts tuple subclasses.
    if (!PyTuple_Check(value)) {
        glue::set_downcast_error(value, "tuple");
        return false;
    }
    const Py_ssize_t length = PyTuple_Size(value);
    if (length != 2) {
        // A 3-tuple gives "expected tuple of length 2, but got tuple of length 3".
        glue::raise_value_error("expected tuple of length 2, but got tuple of length " + std::to_string(length));
        return false;
    }
    core::RemoteAddrInput addr{};
    // The ip is converted before the port; out is assigned only when both succeed, so a failed
    // conversion never leaves half an address in it.
    if (!glue::convert(PyTuple_GetItem(value, 0), addr.ip) || !glue::convert(PyTuple_GetItem(value, 1), addr.port))
        return false;
    out = std::move(addr);
    return true;
}

int set_remote_addr(PyObject* self, PyObject* value) {
    std::optional<core::RemoteAddrInput> addr;
    if (!remote_addr_arg(value, addr)) {
        // The note goes on whatever error the conversion set, so a bad port reports its own error
        // plus "while processing 'addr'".
        glue::add_note_to_current_error("while processing 'addr'");
        return -1;
    }
    return write_request(self, [&](RsQzRequest& request) { return core::set_remote_addr(request, addr); });
}

PyObject* client_ip(PyObject* self) {
    return read_request<QzClientViewClass>(self, [](const RsQzRequest& request) -> PyObject* {
        auto ip = core::client_ip(request);
        // The same IndexError as indexing the empty tuple that remote_addr gives when there is no
        // address.
        if (!ip) return glue::raise_text(PyExc_IndexError, "tuple index out of range");
        return glue::new_str(*ip);
    });
}

PyObject* client_port(PyObject* self) {
    return read_request<QzClientViewClass>(self, [](const RsQzRequest& request) -> PyObject* {
        auto port = core::client_port(request);
        // As for ip: no port gives the IndexError of an empty-tuple index.
        if (!port) return glue::raise_text(PyExc_IndexError, "tuple index out of range");
        return new_int(*port);
    });
}

// Only domain and remote_addr have setters; the other client properties are read-only.
PyGetSetDef client_properties[] = {
    glue::property<client_domain, set_client_domain>(
        "domain", "Домен клиента (str) или None; присваивание записывает \"client\" / \"domain\" в cookies."),
    glue::property<client_type_int>("type_int", "Код типа клиента (int); без него KeyError."),
    glue::property<client_type_name>("type", "Имя типа клиента: \"net\", если кода в cookies нет."),
    glue::property<remote_addr, set_remote_addr>(
        "remote_addr", "Адрес клиента (ip, port) или пустой кортеж; присваивается кортеж (str, int) или None."),
    glue::property<client_ip>("ip", "IP-адрес клиента (str); без него IndexError."),
    glue::property<client_port>("port", "Порт клиента (int); без него IndexError."),
    {},
};

// QzObjectView: each field read alone from "qz" / "zvis", a default when absent.

template <std::string (*Read)(const RsQzRequest&)>
PyObject* object_text(PyObject* self) {
    // Read is a function pointer fixed per property, so the lambda captures nothing, and this one
    // body serves name, nickname and description.
    return read_request<QzObjectViewClass>(self, [](const RsQzRequest& r) { return glue::new_str(Read(r)); });
}

template <WideInt (*Read)(const RsQzRequest&)>
PyObject* object_int(PyObject* self) {
    // The same pattern for the integer fields zvisid, typeInt, sessionId and viewingType, each
    // through new_int.
    return read_request<QzObjectViewClass>(self, [](const RsQzRequest& r) { return new_int(Read(r)); });
}

PyObject* object_owner(PyObject* self) {
    return read_request<QzObjectViewClass>(self, [](const RsQzRequest& request) -> PyObject* {
        // Unlike the other integer fields, owner can be absent, and then reads as None.
        auto owner = core::object_owner(request);
        if (!owner) Py_RETURN_NONE;
        return new_int(*owner);
    });
}

PyObject* object_type_name(PyObject* self) {
    return read_request<QzObjectViewClass>(
        self, [](const RsQzRequest& r) { return glue::new_str(core::object_type_name(r)); });
}

PyObject* officially_confirmed(PyObject* self) {
    // PyBool_FromLong gives True for any nonzero value.
    return read_request<QzObjectViewClass>(
        self, [](const RsQzRequest& r) { return PyBool_FromLong(core::officially_confirmed(r)); });
}

// The names keep the request's camelCase spellings; every entry has no setter and no docstring.
PyGetSetDef object_properties[] = {
    glue::property<object_text<core::object_name>>("name", nullptr),
    glue::property<object_owner>("owner", nullptr),
    glue::property<object_int<core::zvisid>>("zvisid", nullptr),
    glue::property<object_text<core::object_nickname>>("nickname", nullptr),
    glue::property<object_int<core::object_type_code>>("typeInt", nullptr),
    glue::property<object_type_name>("type", nullptr),
    glue::property<object_int<core::session_id>>("sessionId", nullptr),
    glue::property<object_text<core::object_description>>("description", nullptr),
    glue::property<object_int<core::viewing_type>>("viewingType", nullptr),
    glue::property<officially_confirmed>("officiallyConfirmed", nullptr),
    {},
};

}  // namespace

const glue::ClassDescription QzClientViewClass::description = {
    "QzClientView", "qzpyobjects.net.objects.QzClientView",
    "Живое представление клиента запроса поверх его ClientIdentity и cookies: домен, тип "
    "клиента и сетевой адрес читаются заново при каждом обращении; domain и remote_addr "
    "записываются в cookies запроса."};

const glue::ClassDescription QzObjectViewClass::description = {
    "QzObjectView", "qzpyobjects.net.objects.QzObjectView",
    "Живое представление полей объекта системы идентичности, которые несут cookies запроса "
    "(\"qz\" / \"zvis\"): каждое поле читается заново при каждом обращении, отсутствующее даёт "
    "значение по умолчанию."};

// One properties slot is all the class adds.
void QzClientViewClass::add_slots(std::vector<PyType_Slot>& slots) {
    slots.push_back(glue::slot::properties(client_properties));
}

void QzObjectViewClass::add_slots(std::vector<PyType_Slot>& slots) {
    slots.push_back(glue::slot::properties(object_properties));
}

}  // namespace qzpyobjects::server_side

namespace qzpyobjects::message {

// The view stores the request object itself, and every access goes back to it, so each read sees
// the request's cookies as they are at that moment.
PyObject* client_view_of(PyObject* request) {
    return server_side::QzClientViewClass::wrap(glue::Ref::borrow(request));
}
PyObject* object_view_of(PyObject* request) {
    return server_side::QzObjectViewClass::wrap(glue::Ref::borrow(request));
}

}  // namespace qzpyobjects::message
