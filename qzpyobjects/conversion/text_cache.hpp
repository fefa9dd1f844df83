#pragma once
// Short texts repeat across one document (map keys above all, and enumeration-like values):
// a small cache of the str objects already made saves decoding them again, and lets dicts
// reuse their cached hash.

#include <array>
#include <cstdint>
#include <cstring>

#include "qzpyobjects/glue/python.hpp"

namespace qzpyobjects::conversion {

class TextCache {
public:
    static constexpr std::size_t kMaxLength = 24;

    TextCache() = default;
    TextCache(const TextCache&) = delete;
    TextCache& operator=(const TextCache&) = delete;
    ~TextCache() {
        for (Slot& slot : slots_) Py_XDECREF(slot.text);
    }

    // A new reference to the str for these UTF-8 bytes, or nullptr (error set when the
    // bytes are not valid UTF-8). Map keys take a slot over whatever held it; other texts
    // only fill free slots, so a stream of one-off values cannot evict the keys.
    PyObject* get(const char* data, std::size_t n, bool is_key) {
        if (n > kMaxLength) return decode(data, n);
        const std::uint64_t h = hash(data, n);
        Slot& slot = slots_[h % kSlots];
        if (slot.hash == h && slot.text && slot.length == n && std::memcmp(slot.bytes, data, n) == 0) {
            Py_INCREF(slot.text);
            return slot.text;
        }
        PyObject* text = decode(data, n);
        if (!text || (slot.text && !is_key)) return text;
        Py_XDECREF(slot.text);
        Py_INCREF(text);
        slot.text = text;
        slot.hash = h;
        slot.length = static_cast<std::uint8_t>(n);
        std::memcpy(slot.bytes, data, n);
        return text;
    }

private:
    static constexpr std::size_t kSlots = 64;
    struct Slot {
        PyObject* text = nullptr;
        std::uint64_t hash = 0;
        std::uint8_t length = 0;
        char bytes[kMaxLength];
    };

    static PyObject* decode(const char* data, std::size_t n) {
        return PyUnicode_DecodeUTF8(data, static_cast<Py_ssize_t>(n), "strict");
    }
    // Length plus the first and last eight bytes: texts differ there far more often than
    // in between, and it costs two loads instead of a loop.
    static std::uint64_t hash(const char* data, std::size_t n) {
        std::uint64_t head = 0, tail = 0;
        std::memcpy(&head, data, n < 8 ? n : 8);
        if (n > 8) std::memcpy(&tail, data + n - 8, 8);
        std::uint64_t h = (head ^ (tail * 0x9E3779B97F4A7C15ull) ^ n) * 0xFF51AFD7ED558CCDull;
        return h ^ (h >> 29);
    }

    std::array<Slot, kSlots> slots_{};
};

}  // namespace qzpyobjects::conversion
