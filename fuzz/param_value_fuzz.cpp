// Any text reads as some value; numbers and literals read back from their own text form,
// and every finite double reads back bit for bit from its Python repr.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "qzfastobjects/url/float_text.hpp"
#include "qzfastobjects/url/param_value.hpp"

namespace url = qzfastobjects::url;

namespace {

void check_double(double value) {
    const std::string text = url::param_value_to_text(value);
    const url::ParamValue back = url::parse_param_value(text);
    if (std::isnan(value)) {
        if (text != "nan" || back.kind() != url::ParamValue::Kind::Str) std::abort();
    } else if (std::isinf(value)) {
        if (text != (value > 0 ? "inf" : "-inf")) std::abort();
    } else {
        const double* again = back.if_float();
        if (again == nullptr || std::memcmp(again, &value, sizeof value) != 0) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const url::ParamValue value = url::parse_param_value(text);

    std::string written;
    value.write_assignment(written);
    switch (value.kind()) {
        case url::ParamValue::Kind::None:
        case url::ParamValue::Kind::Bool:
        case url::ParamValue::Kind::Int:
        case url::ParamValue::Kind::Literal:
            // For these kinds, the assignment text after its first character must parse to an
            // equal value. An empty assignment is taken as None.
            if (!(url::parse_param_value(written.empty() ? "None" : std::string_view(written).substr(1)) == value))
                std::abort();
            break;
        case url::ParamValue::Kind::Float: check_double(*value.if_float()); break;
        case url::ParamValue::Kind::Str: break;
    }

    // The first eight input bytes are also reinterpreted as a double, reaching NaN payloads,
    // infinities and subnormals that parsed text seldom yields.
    if (size >= sizeof(double)) {
        double raw;
        std::memcpy(&raw, data, sizeof raw);
        check_double(raw);
    }
    return 0;
}
