#pragma once
// Dict keys repeat, across the dicts of one document and far more across messages: the
// encoded form of a str key is remembered by the key object. The entry holds a reference
// to its key, so the object at that address stays the same immutable text for as long as
// the entry lives, whatever Python code runs in between.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "qzpyobjects/glue/python.hpp"
#include "qzpyobjects/glue/object_layout.hpp"

namespace qzpyobjects::conversion {

class KeyForms {
public:
    static constexpr std::size_t kMaxEncoded = 24;  // header and text of the keys remembered

    struct Entry {
        std::uint8_t encoded[kMaxEncoded];  // readable whole; the first `size` bytes count
        std::uint8_t size;
    };

    KeyForms() = default;
    KeyForms(const KeyForms&) = delete;
    KeyForms& operator=(const KeyForms&) = delete;

    const Entry* find(PyObject* key) const {
        std::size_t i = slot(key);
        return keys_[i] == key ? &entries_[i] : nullptr;
    }

    // `key` is an exact str; `encoded` is readable for kMaxEncoded bytes, of which the first
    // `size` count.
    void remember(PyObject* key, const std::uint8_t* encoded, std::size_t size) {
        std::size_t i = slot(key);
        glue::incref(key);
        PyObject* old = keys_[i];
        keys_[i] = key;
        std::memcpy(entries_[i].encoded, encoded, kMaxEncoded);
        entries_[i].size = static_cast<std::uint8_t>(size);
        glue::xdecref(old);  // a str: its release runs no Python code
    }

    // Drops every key (the interpreter is still alive).
    void clear();
    // Forgets every key without touching it (its interpreter is gone).
    void forget() { keys_.fill(nullptr); }

private:
    static constexpr std::size_t kSlots = 256;
    // Objects sit at least 16 bytes apart; folding in higher bits keeps keys that lie a
    // multiple of the table apart from sharing a slot.
    static std::size_t slot(PyObject* key) {
        auto bits = reinterpret_cast<std::uintptr_t>(key);
        return ((bits >> 4) ^ (bits >> 12)) % kSlots;
    }

    // Only the keys start cleared: an entry is read only once its key matched.
    std::array<PyObject*, kSlots> keys_{};
    std::array<Entry, kSlots> entries_;
};

}  // namespace qzpyobjects::conversion
