/*
 * Turns core Values into new Python objects. A Converter walks one Value recursively: scalars map
 * straight to Python types, arrays to lists, maps to dicts, timestamps to aware UTC datetimes and
 * big integers to int. fdmap extensions are decoded on the spot and converted as maps. Each walk
 * shares two pieces of state across all its levels: the fdmap decode context, and the count of
 * open non-empty containers, which OpenContainer raises on entry, checks, and lowers on exit. The
 * first-wins duplicate-key rule passes down to nested maps and fdmaps through cookie_value.
 */
#include "qzpyobjects/conversion/value_to_py.hpp"

#include <cstdint>
#include <limits>
#include <optional>
#include <utility>
#include <variant>

#include "qzfastobjects/fdmap/decode_fdmap.hpp"
#include "qzfastobjects/serialization/civil_time.hpp"
#include "qzfastobjects/serialization/decoder.hpp"
#include "qzfastobjects/serialization/ext_code.hpp"
#include "qzpyobjects/conversion/datetime_state.hpp"
#include "qzpyobjects/conversion/ext_to_py.hpp"
#include "qzpyobjects/conversion/scalar_calls.hpp"
#include "qzpyobjects/glue/errors.hpp"
#include "qzpyobjects/glue/convert.hpp"
#include "qzpyobjects/glue/panic.hpp"
#include "qzpyobjects/glue/ref.hpp"

namespace qzpyobjects::conversion {

using glue::Ref;
using namespace qzfastobjects::serialization;
using qzfastobjects::common::ByteSpan;

namespace {

// Outside datetime's range: what fromtimestamp raises for the moment, as a double. Should
// the double round back inside the range, the whole seconds the moment rounds to do not.
PyObject* timestamp_out_of_range(const ScalarCalls& calls, const Timestamp& stamp) {
    // Rounding 999'999'500 ns or more to microseconds reaches the next whole second (999999.5 us
    // rounds half to even to 1000000), so the second candidate adds one. The bound on secs keeps
    // secs + 1 from overflowing.
    const bool carries = stamp.nanos >= 999'999'500 && stamp.secs < std::numeric_limits<std::int64_t>::max();
    const double moments[] = {static_cast<double>(stamp.nanos) / 1000000000.0 + static_cast<double>(stamp.secs),
                              static_cast<double>(stamp.secs + carries)};
    // Each candidate goes to datetime.fromtimestamp(moment, utc). The first one that raises
    // returns nullptr with Python's own error left set, and that is the error the caller reports.
    for (double moment : moments) {
        Ref x = Ref::steal(PyFloat_FromDouble(moment));
        PyObject* args[] = {x.get(), calls.utc()};
        Ref made = x ? Ref::steal(PyObject_Vectorcall(calls.fromtimestamp(), args, 2, nullptr)) : Ref();
        if (!made) return nullptr;
    }
    // Reached only when fromtimestamp accepted both candidates, that is, when civil_from_timestamp
    // and datetime disagree about the range.
    glue::panic("a timestamp outside datetime's range was accepted");
}

}  // namespace

PyObject* timestamp_to_py(const Timestamp& stamp, ScalarCalls* known) {
    ScalarCallsLease calls(known);
    if (!calls->load_datetime()) return nullptr;
    const std::optional<CivilTime> civil = civil_from_timestamp(stamp);
    if (!civil) return timestamp_out_of_range(*calls, stamp);
    // The civil time is packed into datetime's byte state and passed, with the UTC tzinfo, to the
    // datetime type itself, the constructor form datetime's pickling uses.
    const auto state = pack_datetime_state(*civil);
    Ref packed = Ref::steal(PyBytes_FromStringAndSize(state.data(), state.size()));
    PyObject* args[] = {packed.get(), calls->utc()};
    return packed ? PyObject_Vectorcall(calls->datetime_type(), args, 2, nullptr) : nullptr;
}

// Up to 8 bytes fit a signed 64-bit number; longer ones go through int.from_bytes.
PyObject* big_int_to_py(ByteSpan bytes, ScalarCalls* known) {
    if (bytes.size() <= 8) {
        // Sign extension: the accumulator starts as all ones when the first byte's top bit is set.
        // For {0xFF, 0x85} it ends as ...FF85, which is -123; empty bytes give 0.
        std::uint64_t bits = bytes.empty() || bytes[0] < 0x80 ? 0 : ~std::uint64_t{0};
        for (std::uint8_t byte : bytes) bits = bits << 8 | byte;
        return PyLong_FromLongLong(static_cast<std::int64_t>(bits));
    }
    ScalarCallsLease calls(known);
    if (!calls->load_ints()) return nullptr;
    Ref raw = Ref::steal(glue::new_bytes(bytes));
    PyObject* args[] = {raw.get(), calls->big(), Py_True};
    // Two positional arguments (the bytes and big) are followed by Py_True, which vectorcall
    // passes as the keyword named in signed_name(), giving signed=True.
    return raw ? PyObject_Vectorcall(calls->from_bytes(), args, 2, calls->signed_name()) : nullptr;
}

namespace {

// LastWins lets a later duplicate key replace the value. FirstWins keeps the first value and skips
// later ones without converting them.
enum class MapRule { LastWins, FirstWins };

// One conversion walk. `fdmap_` counts the fdmap levels the walk is inside and `open_` the
// containers open across all of them, so maps nested in maps stay bounded, in work and in
// native stack, however the levels are reached (directly, or through arrays and maps).
class Converter {
public:
    explicit Converter(std::size_t open = 0) : open_(open) {}

    PyObject* value(const Value& value) {
        switch (value.kind()) {
            case Kind::Nil: Py_RETURN_NONE;
            case Kind::Bool: return PyBool_FromLong(value.as<bool>());
            case Kind::Int: return PyLong_FromLongLong(value.as<std::int64_t>());
            case Kind::UInt: return PyLong_FromUnsignedLongLong(value.as<UInt>().value);
            case Kind::Float: return PyFloat_FromDouble(value.as<double>());
            case Kind::Str: {
                const std::string& text = value.as<Str>().text;
                // Decoding is strict, so text that is not valid UTF-8 raises UnicodeDecodeError
                // and aborts the whole conversion.
                return PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "strict");
            }
            case Kind::Bin: return glue::new_bytes(value.as<Bin>().bytes);
            case Kind::Array: return array(value.as<Array>());
            case Kind::Map: return map(value.as<Map>(), MapRule::LastWins);
            case Kind::Timestamp: return timestamp_to_py(value.as<Timestamp>());
            case Kind::Ext: return ext(value.as<Ext>(), MapRule::LastWins);
            case Kind::BigInt: return big_int_to_py(value.as<BigInt>().bytes);
            case Kind::U256: return glue::new_bytes(value.as<U256>().bytes);
            case Kind::Boxed: return boxed(*value.as<Boxed>().inner);
        }
        return nullptr;
    }

    // Only maps (and fdmap maps) take the first-wins rule; everything else, arrays
    // included, converts as a whole by the last-wins rule.
    PyObject* cookie_value(const Value& value) {
        if (value.is<Map>()) return map(value.as<Map>(), MapRule::FirstWins);
        // Only the fdmap extension takes the first-wins rule; other extension codes go through
        // value() and then ext_to_py.
        if (const Ext* e = value.get_if<Ext>(); e && e->code == ext_code::kFdmap)
            return ext(*e, MapRule::FirstWins);
        return this->value(value);
    }

    PyObject* ext(std::uint8_t code, ByteSpan payload, MapRule rule) {
        if (code != ext_code::kFdmap) return ext_to_py(code, payload);
        // decode_fdmap_entries receives the current level's context. A decode failure is raised as
        // a wire error from the fdmap reader.
        auto decoded = qzfastobjects::fdmap::decode_fdmap_entries(payload, fdmap_);
        if (!decoded) return glue::raise(decoded.error(), glue::WireReader::Fdmap);
        // The nested context holds only while this map's entries are converted. It is restored
        // afterwards, on failure too, so a sibling fdmap is decoded at the outer level again.
        auto outer = std::exchange(fdmap_, fdmap_.nested());
        PyObject* result = map(decoded->as<Map>(), rule);
        fdmap_ = outer;
        return result;
    }

private:
    PyObject* boxed(const Value& inner) {
        OpenContainer scope(open_, true);
        return scope ? value(inner) : nesting_too_deep();
    }

    PyObject* array(const Array& items) {
        // Empty arrays do not count toward the bound, matching the decoder. The scope lowers the
        // count again on every return path.
        OpenContainer scope(open_, !items.empty());
        if (!scope) return nesting_too_deep();
        // PyList_New leaves every slot NULL. When an item fails, Ref releases the partly filled
        // list with its unfilled slots still NULL.
        Ref list = Ref::steal(PyList_New(static_cast<Py_ssize_t>(items.size())));
        if (!list) return nullptr;
        for (std::size_t i = 0; i < items.size(); ++i) {
            PyObject* item = value(items[i]);
            if (!item) return nullptr;
            PyList_SetItem(list.get(), static_cast<Py_ssize_t>(i), item);  // steals item
        }
        return list.release();
    }

    PyObject* map(const Map& pairs, MapRule rule) {
        OpenContainer scope(open_, !pairs.empty());
        if (!scope) return nesting_too_deep();
        Ref dict = Ref::steal(PyDict_New());
        if (!dict) return nullptr;
        for (const auto& [key_value, item_value] : pairs) {
            // Keys convert through value(), so a key that becomes a list or dict makes
            // PyDict_Contains or PyDict_SetItem raise TypeError. Keys of different kinds can also
            // collide: Int 1, Float 1.0 and Bool true are one dict key.
            Ref key = Ref::steal(value(key_value));
            if (!key) return nullptr;
            if (rule == MapRule::FirstWins) {
                // For pairs (a, 1), (a, 2), LastWins converts both values and gives {a: 2}.
                // FirstWins gives {a: 1} and never converts 2.
                int present = PyDict_Contains(dict.get(), key.get());
                if (present < 0) return nullptr;
                if (present) continue;  // never converted, so a later duplicate cannot fail
            }
            // Under FirstWins the value goes through cookie_value, so nested maps and fdmaps keep
            // the same rule.
            Ref item = Ref::steal(rule == MapRule::FirstWins ? cookie_value(item_value) : value(item_value));
            if (!item || PyDict_SetItem(dict.get(), key.get(), item.get()) < 0) return nullptr;
        }
        return dict.release();
    }

    PyObject* ext(const Ext& e, MapRule rule) { return ext(e.code, e.payload, rule); }

    // The decoder's own bound on open containers (empty ones never count), applied across
    // fdmap levels too.
    class OpenContainer {
    public:
        // The count rises before the check, so the destructor can lower it unconditionally. The
        // object tests true while the count stays within kMaxOpenContainers.
        OpenContainer(std::size_t& open, bool counts) : open_(open), counts_(counts) { open_ += counts_; }
        ~OpenContainer() { open_ -= counts_; }
        explicit operator bool() const { return open_ <= qzfastobjects::serialization::kMaxOpenContainers; }

    private:
        std::size_t& open_;
        bool counts_;
    };

    static PyObject* nesting_too_deep() {
        using qzfastobjects::common::WireError;
        return glue::raise(WireError::invalid("fdmap nesting too deep"), glue::WireReader::Fdmap);
    }

    qzfastobjects::fdmap::FdmapDecodeContext fdmap_{};
    std::size_t open_;
};

}  // namespace

PyObject* value_to_py(const Value& value) { return Converter().value(value); }

PyObject* ext_to_py_within(std::uint8_t code, ByteSpan payload, std::size_t open_containers) {
    return Converter(open_containers).ext(code, payload, MapRule::LastWins);
}

PyObject* cookie_value_to_py(const Value& value) { return Converter().cookie_value(value); }

}  // namespace qzpyobjects::conversion
