// File names as they may safely reach a terminal or the log.
#include "common/fileutil.h"

#include <cstdio>

namespace {

// Length of the UTF-8 sequence at text (0 when it is none) and its code point.
size_t utf8_sequence(std::string_view text, uint32_t &code)
{
    auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(0);
    size_t length = lead >= 0xF5 ? 0 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    if (length == 0 || length > text.size())
        return 0;
    code = lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return 0;
        code = code << 6 | (byte(i) & 0x3F);
    }
    // Overlong forms and surrogates are no characters.
    if ((length == 3 && code < 0x800) || (length == 4 && (code < 0x10000 || code > 0x10FFFF)) ||
        (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

void escape(std::string &out, unsigned char c)
{
    switch (c) {
    case '\n': out += "\\n"; break;
    case '\r': out += "\\r"; break;
    case '\t': out += "\\t"; break;
    default: {
        char hex[5];
        std::snprintf(hex, sizeof hex, "\\x%02X", c);
        out += hex;
    }
    }
}

}  // namespace

std::string printable_name(std::string_view text, std::string_view keep)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F) {
            if (keep.find(static_cast<char>(c)) != std::string_view::npos)
                out += static_cast<char>(c);
            else
                escape(out, c);
            ++i;
            continue;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        uint32_t code = 0;
        size_t length = utf8_sequence(text.substr(i), code);
        if (length == 0) {
            // A stray byte: one of 80h to 9Fh is a C1 control to an 8-bit terminal.
            if (c < 0xA0)
                escape(out, c);
            else
                out += static_cast<char>(c);
            i += 1;
        } else if (code < 0xA0) {
            for (size_t k = 0; k < length; ++k)  // a C1 control, however written
                escape(out, static_cast<unsigned char>(text[i + k]));
            i += length;
        } else {
            out.append(text.substr(i, length));
            i += length;
        }
    }
    return out;
}
