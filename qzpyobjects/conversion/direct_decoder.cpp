#include "qzpyobjects/conversion/direct_decoder.hpp"

#include <cstring>

#include "qzfastobjects/serialization/big_endian.hpp"
#include "qzfastobjects/serialization/decoder.hpp"
#include "qzfastobjects/serialization/ext_code.hpp"
#include "qzpyobjects/conversion/text_cache.hpp"
#include "qzpyobjects/conversion/value_to_py.hpp"
#include "qzpyobjects/glue/ref.hpp"

namespace qzpyobjects::conversion {
namespace {

namespace ser = qzfastobjects::serialization;
namespace be = ser::be;
using glue::Ref;

class DirectDecoder {
public:
    DirectDecoder(qzfastobjects::common::ByteSpan data, bool raw_str)
        : begin_(data.data()), p_(data.data()), end_(data.data() + data.size()), raw_str_(raw_str) {}

    bool at_end() const { return p_ == end_; }

    // nullptr: step aside (any Python error is the caller's to clear).
    PyObject* value() {
        if (p_ == end_) return nullptr;
        std::uint8_t m = *p_++;
        if (m <= 0x7F) return PyLong_FromLong(m);
        if (m >= 0xE0) return PyLong_FromLong(static_cast<std::int8_t>(m));
        if (m <= 0x8F) return map(m & 0x0F);
        if (m <= 0x9F) return array(m & 0x0F);
        if (m <= 0xBF) return str(m & 0x1F);
        switch (m) {
            case 0xC0: Py_RETURN_NONE;
            case 0xC2: Py_RETURN_FALSE;
            case 0xC3: Py_RETURN_TRUE;
            case 0xC4: return sized<std::uint8_t>(&DirectDecoder::bin);
            case 0xC5: return sized<std::uint16_t>(&DirectDecoder::bin);
            case 0xC6: return sized<std::uint32_t>(&DirectDecoder::bin);
            case 0xCA: return fixed<std::uint32_t>([](std::uint32_t bits) {
                float f;
                std::memcpy(&f, &bits, sizeof f);
                return PyFloat_FromDouble(f);
            });
            case 0xCB: return fixed<std::uint64_t>([](std::uint64_t bits) {
                double d;
                std::memcpy(&d, &bits, sizeof d);
                return PyFloat_FromDouble(d);
            });
            case 0xCC: return fixed<std::uint8_t>([](std::uint8_t v) { return PyLong_FromLong(v); });
            case 0xCD: return fixed<std::uint16_t>([](std::uint16_t v) { return PyLong_FromLong(v); });
            case 0xCE: return fixed<std::uint32_t>([](std::uint32_t v) { return PyLong_FromUnsignedLong(v); });
            case 0xCF: return fixed<std::uint64_t>([](std::uint64_t v) { return PyLong_FromUnsignedLongLong(v); });
            case 0xD0: return fixed<std::uint8_t>([](std::uint8_t v) { return PyLong_FromLong(static_cast<std::int8_t>(v)); });
            case 0xD1: return fixed<std::uint16_t>([](std::uint16_t v) { return PyLong_FromLong(static_cast<std::int16_t>(v)); });
            case 0xD2: return fixed<std::uint32_t>([](std::uint32_t v) { return PyLong_FromLong(static_cast<std::int32_t>(v)); });
            case 0xD3: return fixed<std::uint64_t>([](std::uint64_t v) { return PyLong_FromLongLong(static_cast<std::int64_t>(v)); });
            case 0xD9: return sized<std::uint8_t>(&DirectDecoder::str);
            case 0xDA: return sized<std::uint16_t>(&DirectDecoder::str);
            case 0xDB: return sized<std::uint32_t>(&DirectDecoder::str);
            case 0xDC: return sized<std::uint16_t>(&DirectDecoder::array);
            case 0xDD: return sized<std::uint32_t>(&DirectDecoder::array);
            case 0xDE: return sized<std::uint16_t>(&DirectDecoder::map);
            case 0xDF: return sized<std::uint32_t>(&DirectDecoder::map);
            default: return extension();  // 0xC7..0xC9, 0xD4..0xD8; 0xC1 fails there too
        }
    }

private:
    std::size_t left() const { return static_cast<std::size_t>(end_ - p_); }

    template <class T, class Make>
    PyObject* fixed(Make make) {
        if (left() < sizeof(T)) return nullptr;
        T v = be::load<T>(p_);
        p_ += sizeof(T);
        return make(v);
    }

    template <class T>
    PyObject* sized(PyObject* (DirectDecoder::*read)(std::size_t)) {
        if (left() < sizeof(T)) return nullptr;
        std::size_t n = be::load<T>(p_);
        p_ += sizeof(T);
        return (this->*read)(n);
    }

    const char* take(std::size_t n) {
        if (left() < n) return nullptr;
        const char* at = reinterpret_cast<const char*>(p_);
        p_ += n;
        return at;
    }

    PyObject* str(std::size_t n) {
        const char* at = take(n);
        if (!at) return nullptr;
        if (raw_str_) return PyBytes_FromStringAndSize(at, static_cast<Py_ssize_t>(n));
        return texts_.get(at, n, reading_key_);
    }

    PyObject* bin(std::size_t n) {
        const char* at = take(n);
        return at ? PyBytes_FromStringAndSize(at, static_cast<Py_ssize_t>(n)) : nullptr;
    }

    // Containers may nest as deep as the decoder allows; each item needs at least a byte,
    // so a count beyond the input is left to the two-step road's error.
    bool enter(std::size_t count, std::size_t min_bytes_per_item) {
        return count <= left() / min_bytes_per_item && ++open_ <= ser::kMaxOpenContainers;
    }

    PyObject* array(std::size_t count) {
        if (count == 0) return PyList_New(0);
        if (!enter(count, 1)) return nullptr;
        Ref list = Ref::steal(PyList_New(static_cast<Py_ssize_t>(count)));
        if (!list) return nullptr;
        for (std::size_t i = 0; i < count; ++i) {
            PyObject* item = value();
            if (!item) return nullptr;
            PyList_SetItem(list.get(), static_cast<Py_ssize_t>(i), item);
        }
        --open_;
        return list.release();
    }

    PyObject* map(std::size_t count) {
        if (count == 0) return PyDict_New();
        if (!enter(count, 2)) return nullptr;
        Ref dict = Ref::steal(PyDict_New());
        if (!dict) return nullptr;
        for (std::size_t i = 0; i < count; ++i) {
            reading_key_ = true;
            Ref k = Ref::steal(value());
            reading_key_ = false;
            Ref v = k ? Ref::steal(value()) : Ref();
            if (!v || PyDict_SetItem(dict.get(), k.get(), v.get()) < 0) return nullptr;
        }
        --open_;
        return dict.release();
    }

    // Extensions are rare in documents: read the one value with the core decoder and convert
    // it. Boxed values nest, and their depth is the two-step road's to count.
    PyObject* extension() {
        std::size_t pos = static_cast<std::size_t>(p_ - 1 - begin_);
        std::size_t length = static_cast<std::size_t>(end_ - begin_);
        if (p_ - 1 < end_ && is_boxed(pos)) return nullptr;
        auto decoded = ser::decode_value(begin_, length, pos, {.raw_str = raw_str_, .ext_as_bin = true});
        if (!decoded) return nullptr;
        p_ = begin_ + pos;
        return value_to_py_within(*decoded, open_);
    }

    bool is_boxed(std::size_t marker_at) const {
        std::size_t type_at = 0;
        switch (begin_[marker_at]) {
            case 0xC7: type_at = marker_at + 2; break;
            case 0xC8: type_at = marker_at + 3; break;
            case 0xC9: type_at = marker_at + 5; break;
            default: type_at = marker_at + 1;
        }
        return begin_ + type_at < end_ && begin_[type_at] == ser::ext_code::kBoxed;
    }

    const std::uint8_t* begin_;
    const std::uint8_t* p_;
    const std::uint8_t* end_;
    bool raw_str_;
    std::size_t open_ = 0;
    bool reading_key_ = false;
    TextCache texts_;
};

}  // namespace

PyObject* decode_direct(qzfastobjects::common::ByteSpan data, bool raw_str) {
    DirectDecoder decoder(data, raw_str);
    Ref result = Ref::steal(decoder.value());
    if (!result || !decoder.at_end()) {
        PyErr_Clear();
        return nullptr;
    }
    return result.release();
}

}  // namespace qzpyobjects::conversion
