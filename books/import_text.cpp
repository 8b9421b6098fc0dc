/*
 * Turns the bytes of an import file into UTF-8 according to the chosen encoding. The two
 * single-byte encodings are converted without a way to fail, UTF-16 is decoded when its byte-order
 * mark is found, and anything else must pass a check as UTF-8 and is then handed on unchanged,
 * including a UTF-8 byte-order mark.
 */
#include "books/import_text.h"

#include <cctype>
#include <cstdio>

#include "platform/text/text1252.h"

namespace {

std::string lower(const std::string& s) {
    std::string out;
    // tolower is undefined for negative values other than EOF, which a plain char above 0x7F can
    // be.
    for (const char c : s) out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

void append_utf8(std::string& out, char32_t u) {
    if (u < 0x80) {
        out += static_cast<char>(u);
    } else if (u < 0x800) {
        // The lead byte takes the high bits and each further byte six more: U+00E9 becomes C3 A9.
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

// The length of the well-formed UTF-8 sequence at `at`, or 0 (overlong forms, surrogates and code
// points past U+10FFFF are not well-formed).
size_t utf8_sequence(const std::string& s, size_t at) {
    // Positions past the end read as 0, which is no continuation byte, so a sequence cut off by
    // the end of the text is rejected.
    const auto byte = [&](size_t i) { return i < s.size() ? static_cast<unsigned char>(s[i]) : 0u; };
    const unsigned c = byte(at);
    const auto cont = [&](size_t i) { return (byte(i) & 0xC0) == 0x80; };
    if (c < 0x80) return 1;
    // C0 and C1 are left out because they could only start overlong forms.
    if (c >= 0xC2 && c <= 0xDF) return cont(at + 1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        const unsigned c1 = byte(at + 1);
        // After E0 a second byte below A0 would be overlong; after ED one above 9F would give a
        // surrogate.
        if ((c == 0xE0 && c1 < 0xA0) || (c == 0xED && c1 > 0x9F)) return 0;
        return cont(at + 1) && cont(at + 2) ? 3 : 0;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        const unsigned c1 = byte(at + 1);
        // The same limits for four bytes: F0 needs at least 90, and F4 above 8F would pass
        // U+10FFFF.
        if ((c == 0xF0 && c1 < 0x90) || (c == 0xF4 && c1 > 0x8F)) return 0;
        return cont(at + 1) && cont(at + 2) && cont(at + 3) ? 4 : 0;
    }
    return 0;
}

// UTF-16 after its byte-order mark, little- or big-endian; an unpaired surrogate becomes U+FFFD.
std::string from_utf16(const std::string& bytes, bool little) {
    std::string out;
    const auto unit = [&](size_t i) -> char32_t {
        const unsigned a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
        return little ? (b << 8 | a) : (a << 8 | b);
    };
    // Starts behind the two-byte mark; a single byte left at the end forms no unit and is not
    // decoded.
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
        char32_t u = unit(i);
        if (u >= 0xD800 && u <= 0xDBFF && i + 3 < bytes.size()) {
            const char32_t low = unit(i + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
                u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            } else {
                // Only the high half is replaced; the unit after it is decoded on its own in the
                // next round.
                u = 0xFFFD;
            }
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            u = 0xFFFD;
        }
        append_utf8(out, u);
    }
    return out;
}

}  // namespace

bool Import_Encoding_By_Name(const std::string& name, ImportEncoding& out) {
    const std::string n = lower(name);
    if (n == "utf-8" || n == "utf8") out = ENCODING_UTF8;
    else if (n == "cp1252" || n == "windows-1252") out = ENCODING_CP1252;
    else if (n == "latin1" || n == "latin-1" || n == "iso-8859-1") out = ENCODING_LATIN1;
    else return false;
    return true;
}

bool Import_Text_To_Utf8(const std::string& bytes, ImportEncoding encoding, std::string& utf8, std::string& error) {
    utf8.clear();
    if (encoding == ENCODING_CP1252) {
        cp1252_to_utf8(bytes.data(), bytes.size(), utf8);
        return true;
    }
    if (encoding == ENCODING_LATIN1) {
        // A Latin-1 byte equals its code point. Without the cast a negative char would turn into a
        // huge char32_t.
        for (const char c : bytes) append_utf8(utf8, static_cast<unsigned char>(c));
        return true;
    }
    // FF and FE never occur in well-formed UTF-8, so this test can't take a valid UTF-8 file for
    // UTF-16.
    if (bytes.size() >= 2 && (bytes.compare(0, 2, "\xFF\xFE") == 0 || bytes.compare(0, 2, "\xFE\xFF") == 0)) {
        utf8 = from_utf16(bytes, bytes[0] == '\xFF');
        return true;
    }
    long line = 1;
    size_t line_start = 0;
    for (size_t at = 0; at < bytes.size();) {
        const size_t n = utf8_sequence(bytes, at);
        if (n == 0) {
            char text[200];
            std::snprintf(text, sizeof text,
                          "not UTF-8: line %ld, byte %zu of the line is 0x%02X; for a file written in "
                          "Windows-1252 or Latin-1 give --encoding cp1252 or --encoding latin1",
                          line, at - line_start + 1, static_cast<unsigned char>(bytes[at]));
            error = text;
            return false;
        }
        // Counting LF alone makes a CRLF one line.
        if (bytes[at] == '\n') {
            ++line;
            line_start = at + 1;
        }
        at += n;
    }
    utf8 = bytes;
    return true;
}
