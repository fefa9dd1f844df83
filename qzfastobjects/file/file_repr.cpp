#include "qzfastobjects/file/file_repr.hpp"

#include <algorithm>
#include <cstdio>
#include <string_view>

namespace qzfastobjects::file {
namespace {

// The name is valid UTF-8 (it is only kept when it is), so each lead byte gives its length.
std::size_t sequence_length(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead < 0xE0) return 2;
    if (lead < 0xF0) return 3;
    return 4;
}

char32_t decode(std::string_view sequence) {
    const auto byte = [&](std::size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(sequence[i])); };
    switch (sequence.size()) {
        case 1: return byte(0);
        case 2: return ((byte(0) & 0x1F) << 6) | (byte(1) & 0x3F);
        case 3: return ((byte(0) & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
        default: return ((byte(0) & 0x07) << 18) | ((byte(1) & 0x3F) << 12) | ((byte(2) & 0x3F) << 6) | (byte(3) & 0x3F);
    }
}

void append_quoted(std::string& out, std::string_view name, IsPrintable printable, void* context) {
    out.push_back('"');
    for (std::size_t at = 0; at < name.size();) {
        // The min keeps a sequence from reading past the end of the name when a lead byte promises
        // more bytes than are left.
        const std::size_t length = std::min(sequence_length(static_cast<unsigned char>(name[at])), name.size() - at);
        const std::string_view sequence = name.substr(at, length);
        at += length;
        // For "é" (C3 A9), decode gives ((0xC3 & 0x1F) << 6) | (0xA9 & 0x3F) = 0xC0 | 0x29 = 0xE9.
        const char32_t code_point = decode(sequence);
        switch (code_point) {
            case U'"': out += "\\\""; continue;
            case U'\\': out += "\\\\"; continue;
            case U'\t': out += "\\t"; continue;
            case U'\r': out += "\\r"; continue;
            case U'\n': out += "\\n"; continue;
            default: break;
        }
        if (printable(code_point, context)) {
            out += sequence;
        } else {
            char escaped[16];
            std::snprintf(escaped, sizeof escaped, "\\u{%x}", static_cast<unsigned>(code_point));
            out += escaped;
        }
    }
    out.push_back('"');
}

}  // namespace

std::string file_repr(const RsFileObject& file, IsPrintable printable, void* context) {
    std::string out = "<FileObject ";
    if (file.name) {
        append_quoted(out, *file.name, printable, context);
        out.push_back(' ');
    }
    out += intype::intype_mime_name(file.intype);
    out += " (" + std::to_string(file.data.size()) + " bytes)>";
    return out;
}

}  // namespace qzfastobjects::file
