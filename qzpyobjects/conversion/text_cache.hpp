#pragma once
// Short texts repeat, within one document and far more across documents: the same map keys
// arrive in message after message. One cache of the str objects already made, kept across
// calls (see interpreter_caches.hpp), saves decoding them again and lets dicts reuse their
// cached hash.

#include <array>
#include <cstdint>
#include <cstring>

#include "qzpyobjects/glue/python.hpp"
#include "qzpyobjects/glue/object_layout.hpp"

namespace qzpyobjects::conversion {

// Up to 32 bytes read as four words by loads that stay within the text and together cover
// every byte, so that the length and the words identify the text: comparing a slot costs
// five word compares and no byte loop.
struct ShortText {
    static constexpr std::size_t kMaxLength = 32;

    static ShortText read(const char* p, std::size_t n) {
        ShortText t;
        t.length = n;
        if (n >= 17) {
            t.w[0] = load64(p), t.w[1] = load64(p + 8), t.w[2] = load64(p + n - 16), t.w[3] = load64(p + n - 8);
        } else if (n >= 9) {
            t.w[0] = load64(p), t.w[1] = load64(p + n - 8);
        } else {
            t.w[0] = short_word(p, n);
        }
        return t;
    }
    // A text of at most 8 bytes is its length and this one word (its other words are 0).
    static std::uint64_t short_word(const char* p, std::size_t n) {
        if (n >= 4) return load32(p) | std::uint64_t{load32(p + n - 4)} << 32;
        if (n > 0) return byte(p[0]) | byte(p[n / 2]) << 8 | byte(p[n - 1]) << 16;
        return 0;
    }
    // Branch-free: a defaulted == compiles to a memcmp call.
    bool operator==(const ShortText& o) const {
        return ((length ^ o.length) | (w[0] ^ o.w[0]) | (w[1] ^ o.w[1]) | (w[2] ^ o.w[2]) | (w[3] ^ o.w[3])) == 0;
    }
    // Multiply and add: every bit of a word reaches the top bits of its product, and the
    // four products are independent. Use the top bits.
    std::uint64_t hash() const { return hash_of(w[0], w[1], w[2], w[3], length); }
    static std::uint64_t hash_of(std::uint64_t w0, std::uint64_t w1, std::uint64_t w2, std::uint64_t w3,
                                 std::uint64_t n) {
        return (w0 * 0x9E3779B97F4A7C15ull) + (w1 * 0xBF58476D1CE4E5B9ull) + (w2 * 0x94D049BB133111EBull) +
               (w3 * 0xD6E8FEB86659FD93ull) + n * 0xFF51AFD7ED558CCDull;
    }

    std::uint64_t length = 0;
    std::array<std::uint64_t, 4> w{};

private:
    static std::uint64_t load64(const char* p) {
        std::uint64_t v;
        std::memcpy(&v, p, 8);
        return v;
    }
    static std::uint32_t load32(const char* p) {
        std::uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
    static std::uint64_t byte(char c) { return static_cast<unsigned char>(c); }
};

class TextCache {
public:
    static constexpr std::size_t kMaxLength = ShortText::kMaxLength;

    TextCache() = default;
    TextCache(const TextCache&) = delete;
    TextCache& operator=(const TextCache&) = delete;

    // A new reference to the str for these UTF-8 bytes, or nullptr (error set when the
    // bytes are not valid UTF-8). Map keys take a slot over whatever held it; other texts
    // only fill free slots, so a stream of one-off values cannot evict the keys.
    PyObject* get(const char* data, std::size_t n, bool is_key) {
        if (n <= 8) [[likely]] {  // most keys: one word to read, hash and compare
            const std::uint64_t word = ShortText::short_word(data, n);
            Slot& slot = slots_[ShortText::hash_of(word, 0, 0, 0, n) >> (64 - kSlotBits)];
            PyObject* cached = slot.text;
            if (cached && ((slot.key.length ^ n) | (slot.key.w[0] ^ word)) == 0) [[likely]]
                return hit(cached);
            return miss(slot, data, n, is_key);
        }
        if (n > kMaxLength) return decode(data, n);
        const ShortText text = ShortText::read(data, n);
        Slot& slot = slots_[text.hash() >> (64 - kSlotBits)];
        PyObject* cached = slot.text;
        if (cached && slot.key == text) [[likely]] return hit(cached);
        return miss(slot, data, n, is_key);
    }

    // Drops every text (the interpreter is still alive).
    void clear();
    // Forgets every text without touching it (its interpreter is gone).
    void forget() { slots_ = {}; }

private:
    static constexpr int kSlotBits = 11;
    static constexpr std::size_t kSlots = std::size_t{1} << kSlotBits;
    struct Slot {
        PyObject* text = nullptr;
        ShortText key;
    };

    static PyObject* decode(const char* data, std::size_t n) {
        return PyUnicode_DecodeUTF8(data, static_cast<Py_ssize_t>(n), "strict");
    }
    static PyObject* hit(PyObject* cached) {
        glue::incref(cached);
        return cached;
    }
    // Out of line, so that a hit pays for no more registers than it uses.
    [[gnu::noinline]] static PyObject* miss(Slot& slot, const char* data, std::size_t n, bool is_key) {
        PyObject* made = decode(data, n);
        if (!made || (slot.text && !is_key)) return made;
        glue::incref(made);
        PyObject* old = slot.text;
        slot.text = made;
        slot.key = ShortText::read(data, n);
        glue::xdecref(old);  // a str: its release runs no Python code
        return made;
    }

    std::array<Slot, kSlots> slots_{};
};

}  // namespace qzpyobjects::conversion
