/*
 * Maps characters between Windows-1252 and Unicode, and changes case and tests for letters
 * directly on 1252 bytes. Both directions of the mapping share one table built at compile time: a
 * byte indexes it, while a code point is searched for only among the 32 entries that can differ
 * from their index. The case functions use plain ranges plus the few letters that lie outside
 * them.
 */
#include "platform/text/text1252.h"

#include <array>

namespace {

// Code points of 0x80..0x9F; the rest of the set equals the first 256 code points. The five
// holes keep their own value so that no byte is lost on the way through the toolkit and back.
constexpr uint16_t HIGH_CONTROLS[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// The code point of every byte.
constexpr std::array<uint16_t, 256> make_table() {
    std::array<uint16_t, 256> table{};
    for (int b = 0; b < 256; ++b) {
        // For example 0x80 gives 0x20AC and 0x9F gives entry 31, 0x0178, while 0xE9 stays 0xE9.
        table[b] = b >= 0x80 && b <= 0x9F ? HIGH_CONTROLS[b - 0x80] : static_cast<uint16_t>(b);
    }
    return table;
}
constexpr std::array<uint16_t, 256> TO_UNICODE = make_table();

}  // namespace

uint32_t cp1252_to_unicode(uint8_t byte) { return TO_UNICODE[byte]; }

uint8_t unicode_to_cp1252(uint32_t code_point, bool* held) {
    if (held) *held = true;
    if (code_point < 0x80 || (code_point >= 0xA0 && code_point <= 0xFF)) {
        return static_cast<uint8_t>(code_point);
    }
    // Code point 0x81 is found at its own hole, but 0x80 is in no entry and falls through to '?'.
    for (int b = 0x80; b <= 0x9F; ++b) {
        if (TO_UNICODE[b] == code_point) return static_cast<uint8_t>(b);
    }
    // A real '?' returns earlier with `held` true, so only the flag tells it from this substitute.
    if (held) *held = false;
    return '?';
}

uint8_t ansi_lower(uint8_t byte) {
    if (byte >= 'A' && byte <= 'Z') return static_cast<uint8_t>(byte + 32);
    // 0xD7 is the multiplication sign; adding 32 would turn it into the division sign.
    if (byte >= 0xC0 && byte <= 0xDE && byte != 0xD7) return static_cast<uint8_t>(byte + 32);
    switch (byte) {
        case 0x8A: return 0x9A;
        case 0x8C: return 0x9C;
        case 0x8E: return 0x9E;
        case 0x9F: return 0xFF;
        default: return byte;
    }
}

uint8_t ansi_upper(uint8_t byte) {
    if (byte >= 'a' && byte <= 'z') return static_cast<uint8_t>(byte - 32);
    if (byte >= 0xE0 && byte <= 0xFE && byte != 0xF7) return static_cast<uint8_t>(byte - 32);
    switch (byte) {
        case 0x9A: return 0x8A;
        case 0x9C: return 0x8C;
        case 0x9E: return 0x8E;
        case 0xFF: return 0x9F;
        default: return byte;
    }
}

void ansi_lower_text(char* text) {
    // No byte but zero lower-cases to zero, so the length stays the same.
    for (; *text; ++text) *text = static_cast<char>(ansi_lower(static_cast<uint8_t>(*text)));
}

bool ansi_is_alpha(uint8_t byte) {
    if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z')) return true;
    if (byte >= 0xC0) return byte != 0xD7 && byte != 0xF7;
    switch (byte) {
        case 0x83: case 0x8A: case 0x8C: case 0x8E: case 0x9A: case 0x9C: case 0x9E: case 0x9F:
        case 0xAA: case 0xB5: case 0xBA:
            return true;
        default:
            return false;
    }
}
