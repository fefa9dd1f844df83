#include "qzpyobjects/conversion/direct_decoder.hpp"

#include "qzfastobjects/serialization/check_builders.hpp"
#include "qzfastobjects/serialization/decode_loop.hpp"
#include "qzfastobjects/serialization/decoder.hpp"
#include "qzpyobjects/conversion/py_object_builder.hpp"

namespace qzpyobjects::conversion {

namespace ser = qzfastobjects::serialization;

namespace {

// PyObjectBuilder with an EncoderFormBuilder beside it, handed every item in the same pass.
class FormTellingBuilder : public PyObjectBuilder {
public:
    explicit FormTellingBuilder(qzfastobjects::common::ByteSpan input) : form_(input) {}
    bool encoder_form() const { return form_.encoder_form(); }

    // The byte-string extension codes are seen, as the form check needs, and built as bytes.
    bool ext_as_bin() const { return false; }
    bool nil(Item& out) { return form_.nil(none_) && PyObjectBuilder::nil(out); }
    bool boolean(Item& out, bool v) { return form_.boolean(none_, v) && PyObjectBuilder::boolean(out, v); }
    bool int64(Item& out, std::int64_t v) { return form_.int64(none_, v) && PyObjectBuilder::int64(out, v); }
    bool uint64(Item& out, std::uint64_t v) { return form_.uint64(none_, v) && PyObjectBuilder::uint64(out, v); }
    bool real(Item& out, double v) { return form_.real(none_, v) && PyObjectBuilder::real(out, v); }
    bool timestamp(Item& out, const ser::Timestamp& t) {
        return form_.timestamp(none_, t) && PyObjectBuilder::timestamp(out, t);
    }
    ser::TextBuilt checked_str(Item& out, const std::uint8_t* p, std::size_t n) {
        form_.str(none_, p, n);
        return PyObjectBuilder::checked_str(out, p, n);
    }
    bool bin(Item& out, const std::uint8_t* p, std::size_t n) {
        return form_.bin(none_, p, n) && PyObjectBuilder::bin(out, p, n);
    }
    bool u256(Item& out, const std::uint8_t* p) { return form_.u256(none_, p) && PyObjectBuilder::u256(out, p); }
    bool big_int(Item& out, const std::uint8_t* p, std::size_t n) {
        return form_.big_int(none_, p, n) && PyObjectBuilder::big_int(out, p, n);
    }
    bool ext(Item& out, std::uint8_t code, const std::uint8_t* p, std::size_t n) {
        form_.ext(none_, code, p, n);
        if (ser::ext_code::is_opaque_bytes(code)) return PyObjectBuilder::bin(out, p, n);
        return PyObjectBuilder::ext(out, code, p, n);
    }
    bool empty_array(Item& out) { return form_.empty_array(none_) && PyObjectBuilder::empty_array(out); }
    bool empty_map(Item& out) { return form_.empty_map(none_) && PyObjectBuilder::empty_map(out); }
    bool open_array(Item& out, std::size_t count, std::size_t room, Open& open) {
        return form_.open_array(none_, count, room, form_open_) && PyObjectBuilder::open_array(out, count, room, open);
    }
    bool open_map(Item& out, std::size_t count, std::size_t room, Open& open) {
        return form_.open_map(none_, count, room, form_open_) && PyObjectBuilder::open_map(out, count, room, open);
    }
    bool open_box(Item& out, Open& open) { return form_.open_box(none_, form_open_) && PyObjectBuilder::open_box(out, open); }
    bool close(Open& open) { return form_.close(form_open_) && PyObjectBuilder::close(open); }

private:
    ser::EncoderFormBuilder form_;
    ser::CheckBuilder::Item none_;
    ser::CheckBuilder::Open form_open_;
};

// The loop's result as decode_direct gives it.
template <class Builder>
Result<PyObject*, ser::MsgpackError> finish(ser::DecodeLoop<Builder>& loop, qzfastobjects::common::ByteSpan data,
                                            bool raw_str) {
    auto decoded = loop.run();
    if (decoded) {
        if (loop.position() == data.size()) return decoded->release();
        return Unexpected(ser::MsgpackError::ExtraBytes);
    }
    if (!loop.stopped_by_builder()) return Unexpected(decoded.error());
    // Python refused an object. The decoder's errors come first, wherever in the document
    // they are, as they do when the whole document is decoded before it is converted.
    auto checked = ser::check_value_exact(data, raw_str);
    if (checked) return static_cast<PyObject*>(nullptr);
    PyErr_Clear();
    return Unexpected(checked.error());
}

}  // namespace

Result<PyObject*, ser::MsgpackError> decode_direct(qzfastobjects::common::ByteSpan data, bool raw_str) {
    ser::DecodeLoop<PyObjectBuilder> loop(data.data(), data.size(), 0, raw_str);
    return finish(loop, data, raw_str);
}

Result<PyObject*, ser::MsgpackError> decode_direct_telling_form(qzfastobjects::common::ByteSpan data,
                                                                bool& encoder_form) {
    ser::DecodeLoop<FormTellingBuilder> loop(data.data(), data.size(), 0, false, data);
    auto decoded = finish(loop, data, false);
    encoder_form = decoded && *decoded != nullptr && loop.builder().encoder_form();
    return decoded;
}

}  // namespace qzpyobjects::conversion
