#pragma once
// The read members Cookies and DictView share, written once for either class: item
// access, membership, length, iteration over a snapshot of the keys, keys() and get().
// Each takes the shared borrow of its receiver, then converts its key ("key" must be a
// str).

#include <string_view>
#include <vector>

#include "qzfastobjects/cookies/cookie_keys.hpp"
#include "qzpyobjects/cookies/cookie_reads.hpp"
#include "qzpyobjects/glue/args.hpp"
#include "qzpyobjects/glue/convert.hpp"
#include "qzpyobjects/glue/members.hpp"
#include "qzpyobjects/glue/ref.hpp"

namespace qzpyobjects::cookies {

template <class Class>
struct MapMembers {
    static PyObject* getitem(PyObject* self, PyObject* key_object) {
        auto store = Class::borrow_shared(self);
        std::string_view key;
        if (!store || !glue::arg(key_object, "key", key)) return nullptr;
        return cookie_item(*store, key);
    }

    static int contains(PyObject* self, PyObject* key_object) {
        auto store = Class::borrow_shared(self);
        std::string_view key;
        if (!store || !glue::arg(key_object, "key", key)) return -1;
        return cookie_contains(*store, key);
    }

    static Py_ssize_t length(PyObject* self) {
        auto store = Class::borrow_shared(self);
        if (!store) return -1;
        return static_cast<Py_ssize_t>(qzfastobjects::cookies::cookie_keys(*store).size());
    }

    // Iterates a list made now, so edits during the loop do not change what it visits.
    static PyObject* iter(PyObject* self) {
        auto store = Class::borrow_shared(self);
        if (!store) return nullptr;
        glue::Ref keys = glue::Ref::steal(cookie_keys_list(*store));
        return keys ? PyObject_GetIter(keys.get()) : nullptr;
    }

    static PyObject* keys(PyObject* self) {
        auto store = Class::borrow_shared(self);
        return store ? cookie_keys_list(*store) : nullptr;
    }

    template <const auto& Sig>
    static PyObject* get(PyObject* self, const glue::Args<Sig>& args) {
        auto store = Class::borrow_shared(self);
        std::string_view key;
        PyObject* fallback = Py_None;
        if (!store || !args.convert(key, fallback)) return nullptr;
        return cookie_field_or(*store, key, fallback);
    }

    // The mapping slots of either class.
    static void add_map_slots(std::vector<PyType_Slot>& slots) {
        slots.insert(slots.end(), {
            glue::slot::iter<iter>(),
            glue::slot::length<length>(),
            glue::slot::getitem<getitem>(),
            glue::slot::contains<contains>(),
        });
    }
};

}  // namespace qzpyobjects::cookies
