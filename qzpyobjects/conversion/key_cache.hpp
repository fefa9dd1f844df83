#pragma once
// Map keys repeat across the maps of one document: a small cache of the str objects made
// for short keys saves decoding them again and lets the dict reuse their cached hash.

#include <array>
#include <cstdint>
#include <cstring>

#include "qzpyobjects/glue/python.hpp"

namespace qzpyobjects::conversion {

class KeyCache {
public:
    static constexpr std::size_t kMaxKeyLength = 24;

    KeyCache() = default;
    KeyCache(const KeyCache&) = delete;
    KeyCache& operator=(const KeyCache&) = delete;
    ~KeyCache() {
        for (Slot& slot : slots_) Py_XDECREF(slot.text);
    }

    // A new reference to the str for these UTF-8 bytes, or nullptr (error set when the
    // bytes are not valid UTF-8).
    PyObject* get(const char* data, std::size_t n) {
        if (n > kMaxKeyLength) return decode(data, n);
        Slot& slot = slots_[hash(data, n) % kSlots];
        if (slot.text && slot.length == n && std::memcmp(slot.bytes, data, n) == 0) {
            Py_INCREF(slot.text);
            return slot.text;
        }
        PyObject* text = decode(data, n);
        if (!text) return nullptr;
        Py_XDECREF(slot.text);
        Py_INCREF(text);
        slot.text = text;
        slot.length = static_cast<std::uint8_t>(n);
        std::memcpy(slot.bytes, data, n);
        return text;
    }

private:
    static constexpr std::size_t kSlots = 256;
    struct Slot {
        PyObject* text = nullptr;
        std::uint8_t length = 0;
        char bytes[kMaxKeyLength];
    };

    static PyObject* decode(const char* data, std::size_t n) {
        return PyUnicode_DecodeUTF8(data, static_cast<Py_ssize_t>(n), "strict");
    }
    static std::uint32_t hash(const char* data, std::size_t n) {
        std::uint32_t h = 2166136261u;  // FNV-1a
        for (std::size_t i = 0; i < n; ++i) h = (h ^ static_cast<std::uint8_t>(data[i])) * 16777619u;
        return h;
    }

    std::array<Slot, kSlots> slots_{};
};

}  // namespace qzpyobjects::conversion
