// UTF-8 to and from Windows-1252, for CSV files and the command line.
#include "platform/text/text1252.h"

void append_utf8(std::string& out, uint32_t u) {
    if (u < 0x80) {
        out += static_cast<char>(u);
    } else if (u < 0x800) {
        out += static_cast<char>(0xC0 | (u >> 6));
        out += static_cast<char>(0x80 | (u & 0x3F));
    } else if (u < 0x10000) {
        out += static_cast<char>(0xE0 | (u >> 12));
        out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (u & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (u >> 18));
        out += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (u & 0x3F));
    }
}

namespace {

// Decodes one UTF-8 character at `i`; advances `i`. Returns the code point, or -1 for a malformed
// sequence (overlong forms, surrogates and values above U+10FFFF included), of which one byte is used.
long next_utf8(const std::string& s, size_t& i) {
    const auto b0 = static_cast<uint8_t>(s[i]);
    if (b0 < 0x80) { ++i; return b0; }
    int extra;
    char32_t u;
    char32_t min;
    if ((b0 & 0xE0) == 0xC0) { extra = 1; u = b0 & 0x1F; min = 0x80; }
    else if ((b0 & 0xF0) == 0xE0) { extra = 2; u = b0 & 0x0F; min = 0x800; }
    else if ((b0 & 0xF8) == 0xF0) { extra = 3; u = b0 & 0x07; min = 0x10000; }
    else { ++i; return -1; }
    if (i + extra >= s.size()) { ++i; return -1; }  // cut short by the end
    for (int k = 1; k <= extra; ++k) {
        const auto b = static_cast<uint8_t>(s[i + k]);
        if ((b & 0xC0) != 0x80) { ++i; return -1; }
        u = (u << 6) | (b & 0x3F);
    }
    if (u < min || u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF)) { ++i; return -1; }
    i += extra + 1;
    return static_cast<long>(u);
}

}  // namespace

void cp1252_to_utf8(const char* text, size_t length, std::string& out) {
    for (size_t i = 0; i < length; ++i) append_utf8(out, cp1252_to_unicode(static_cast<uint8_t>(text[i])));
}

std::string utf8_to_cp1252(const std::string& utf8, int& unmapped) {
    std::string out;
    unmapped = 0;
    size_t i = 0;
    while (i < utf8.size()) {
        const long u = next_utf8(utf8, i);
        bool held = false;
        const uint8_t c = u < 0 ? 0 : unicode_to_cp1252(static_cast<uint32_t>(u), &held);
        if (!held || c == 0) {  // a zero byte would end the text early
            out += '?';
            ++unmapped;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}
