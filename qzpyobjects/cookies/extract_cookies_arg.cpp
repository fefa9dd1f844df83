#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "qzfastobjects/cookies/cookie_entries.hpp"
#include "qzfastobjects/fdmap/fdmap_error.hpp"
#include "qzfastobjects/serialization/scratch_buffer.hpp"
#include "qzpyobjects/conversion/direct_encoder.hpp"
#include "qzpyobjects/conversion/msgpack_roads.hpp"
#include "qzpyobjects/conversion/py_to_value.hpp"
#include "qzpyobjects/cookies/cookies_class.hpp"
#include "qzpyobjects/glue/dict_walk.hpp"
#include "qzpyobjects/glue/errors.hpp"
#include "qzpyobjects/glue/ref.hpp"

namespace qzpyobjects::cookies {
namespace {

namespace ser = qzfastobjects::serialization;
using glue::Ref;

std::optional<Store> raised(const ser::WireError& error) {
    glue::raise(error);
    return std::nullopt;
}

// Each key, then its value, encoded straight from the objects, back to back; the fdmap is
// then written from those encodings. The conversion's own errors come first, in the
// dict's order, as they would if every entry were converted before any was encoded: an
// encoder refusal ("fdmap msgpack value") is raised only once every entry has converted.
std::optional<Store> write_cookie_dict(PyObject* dict) {
    ser::ScratchLease lease;
    ser::ScratchBuffer& encoded = lease.buffer();
    std::vector<std::size_t> ends;  // where each key and each value ends in `encoded`
    ends.reserve(2 * static_cast<std::size_t>(PyDict_Size(dict)));
    std::optional<ser::MsgpackError> refused;
    const bool walked = conversion::run_direct(encoded, [&](conversion::DirectRun& run) {
        auto append = [&](PyObject* object) {
            conversion::Refusal refusal;
            switch (run.append(object, refusal)) {
                case conversion::Encoding::Encoded: break;
                case conversion::Encoding::Refused: refused = refused.value_or(refusal.error); break;
                case conversion::Encoding::Failed: return false;
            }
            ends.push_back(run.size());
            return true;
        };
        return glue::walk_dict(dict, [&](PyObject* key, PyObject* value) { return append(key) && append(value); });
    });
    if (!walked) return std::nullopt;
    if (refused) return raised(qzfastobjects::fdmap::fdmap_value_error(*refused));

    auto store = qzfastobjects::cookies::encode_cookies_encoded({{encoded.data(), encoded.size()}, ends});
    if (!store) return raised(store.error());
    return std::move(store).value();
}

// The same through the core Value: every entry converted, then the map encoded and checked.
std::optional<Store> write_cookie_dict_two_step(PyObject* dict) {
    qzfastobjects::serialization::Map pairs;
    pairs.reserve(static_cast<std::size_t>(PyDict_Size(dict)));
    const bool converted = glue::walk_dict(dict, [&](PyObject* key, PyObject* value) {
        auto& pair = pairs.emplace_back();
        return conversion::py_to_value(key, 0, pair.first) && conversion::py_to_value(value, 0, pair.second);
    });
    if (!converted) return std::nullopt;
    auto store = qzfastobjects::cookies::encode_cookies_fdmap(std::move(pairs));
    if (!store) return raised(store.error());
    return std::move(store).value();
}

}  // namespace

std::optional<Store> extract_cookies_arg(PyObject* source) {
    if (source == nullptr || source == Py_None) return Store();
    if (CookiesClass::check(source)) return *CookiesClass::plain_shared(source);
    if (!PyDict_Check(source)) {
        PyErr_SetString(PyExc_TypeError, "cookies must be a dict, Cookies or None");
        return std::nullopt;
    }
    // The module's two-step copy writes a dict through the core Value, as the cookies were
    // once written, so that tests can hold the direct writer to its bytes and errors.
    return conversion::kTwoStep ? write_cookie_dict_two_step(source) : write_cookie_dict(source);
}

}  // namespace qzpyobjects::cookies
