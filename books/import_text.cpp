/*
 * Turns the bytes of an import into UTF-8 in two passes over the same bytes, and separately
 * rewrites UTF-8 text so that more of it fits Windows-1252. The first pass, scan(), looks for a
 * UTF-16 mark, counts well-formed sequences against stray bytes and gathers warnings. resolve()
 * must come between the passes: it picks the form from those counts and resets the carried state.
 * decode() then runs from the first byte again and appends to the caller's string. Both passes
 * share carry_, which holds a character cut by the end of a piece, so pieces must come in order
 * with `last` set on the final one.
 */
#include "books/import_text.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "platform/text/text1252.h"

namespace {

// Lowers byte by byte for comparing option names. The cast to unsigned char is needed because
// std::tolower is undefined for negative values other than EOF, which a plain char can hold.
std::string lower(const std::string& s) {
    std::string out;
    for (const char c : s) out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The length of the well-formed UTF-8 sequence at `at`, or 0 (overlong forms, surrogates and code
// points past U+10FFFF are not well-formed).
size_t utf8_sequence(const std::string& s, size_t at) {
    // Past the end this gives 0, which is no continuation byte, so a sequence cut off by the end
    // of the string fails the cont() checks without a length test of its own.
    const auto byte = [&](size_t i) { return i < s.size() ? static_cast<unsigned char>(s[i]) : 0u; };
    const unsigned c = byte(at);
    const auto cont = [&](size_t i) { return (byte(i) & 0xC0) == 0x80; };
    if (c < 0x80) return 1;
    // Lead bytes start at C2 because C0 and C1 could only spell ASCII in two bytes. They fall
    // through to the final 0, as does a continuation byte with no lead before it.
    if (c >= 0xC2 && c <= 0xDF) return cont(at + 1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        const unsigned c1 = byte(at + 1);
        // The second byte alone settles both cases: E0 9F BF would be U+07FF, which fits in two
        // bytes, and ED A0 80 would be the surrogate U+D800.
        if ((c == 0xE0 && c1 < 0xA0) || (c == 0xED && c1 > 0x9F)) return 0;
        return cont(at + 1) && cont(at + 2) ? 3 : 0;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        const unsigned c1 = byte(at + 1);
        // F0 followed by less than 90 would give a code point below U+10000, which fits in three
        // bytes; F4 90 80 80 would be U+110000, past the last code point.
        if ((c == 0xF0 && c1 < 0x90) || (c == 0xF4 && c1 > 0x8F)) return 0;
        return cont(at + 1) && cont(at + 2) && cont(at + 3) ? 4 : 0;
    }
    return 0;
}

// UTF-16 after its byte-order mark, little- or big-endian; an unpaired surrogate becomes U+FFFD.
struct Latin {
    // The key of the binary search in Transliterate_For_1252, so a new entry must go in at its
    // sorted place. Characters that Windows-1252 has itself, such as U+0160 and U+0161, have no
    // entry, as an entry would replace them needlessly.
    char32_t code;
    // One or two characters, and not always ASCII: U+01D6 keeps its umlaut as U+00FC, because
    // Windows-1252 can hold that. No text here takes more bytes than the character it replaces.
    const char* text;  // UTF-8
};

// Sorted by code point: Latin Extended-A and -B, Latin Extended Additional, a few dashes and primes.
constexpr Latin latin_forms[] = {
    {0x0100, "A"}, {0x0101, "a"}, {0x0102, "A"}, {0x0103, "a"}, {0x0104, "A"},
    {0x0105, "a"}, {0x0106, "C"}, {0x0107, "c"}, {0x0108, "C"}, {0x0109, "c"},
    {0x010A, "C"}, {0x010B, "c"}, {0x010C, "C"}, {0x010D, "c"}, {0x010E, "D"},
    {0x010F, "d"}, {0x0110, "D"}, {0x0111, "d"}, {0x0112, "E"}, {0x0113, "e"},
    {0x0114, "E"}, {0x0115, "e"}, {0x0116, "E"}, {0x0117, "e"}, {0x0118, "E"},
    {0x0119, "e"}, {0x011A, "E"}, {0x011B, "e"}, {0x011C, "G"}, {0x011D, "g"},
    {0x011E, "G"}, {0x011F, "g"}, {0x0120, "G"}, {0x0121, "g"}, {0x0122, "G"},
    {0x0123, "g"}, {0x0124, "H"}, {0x0125, "h"}, {0x0126, "H"}, {0x0127, "h"},
    {0x0128, "I"}, {0x0129, "i"}, {0x012A, "I"}, {0x012B, "i"}, {0x012C, "I"},
    {0x012D, "i"}, {0x012E, "I"}, {0x012F, "i"}, {0x0130, "I"}, {0x0131, "i"},
    {0x0132, "IJ"}, {0x0133, "ij"}, {0x0134, "J"}, {0x0135, "j"}, {0x0136, "K"},
    {0x0137, "k"}, {0x0138, "k"}, {0x0139, "L"}, {0x013A, "l"}, {0x013B, "L"},
    {0x013C, "l"}, {0x013D, "L"}, {0x013E, "l"}, {0x013F, "L"}, {0x0140, "l"},
    {0x0141, "L"}, {0x0142, "l"}, {0x0143, "N"}, {0x0144, "n"}, {0x0145, "N"},
    {0x0146, "n"}, {0x0147, "N"}, {0x0148, "n"}, {0x0149, "'n"}, {0x014A, "N"},
    {0x014B, "n"}, {0x014C, "O"}, {0x014D, "o"}, {0x014E, "O"}, {0x014F, "o"},
    {0x0150, "O"}, {0x0151, "o"}, {0x0154, "R"}, {0x0155, "r"}, {0x0156, "R"},
    {0x0157, "r"}, {0x0158, "R"}, {0x0159, "r"}, {0x015A, "S"}, {0x015B, "s"},
    {0x015C, "S"}, {0x015D, "s"}, {0x015E, "S"}, {0x015F, "s"}, {0x0162, "T"},
    {0x0163, "t"}, {0x0164, "T"}, {0x0165, "t"}, {0x0166, "T"}, {0x0167, "t"},
    {0x0168, "U"}, {0x0169, "u"}, {0x016A, "U"}, {0x016B, "u"}, {0x016C, "U"},
    {0x016D, "u"}, {0x016E, "U"}, {0x016F, "u"}, {0x0170, "U"}, {0x0171, "u"},
    {0x0172, "U"}, {0x0173, "u"}, {0x0174, "W"}, {0x0175, "w"}, {0x0176, "Y"},
    {0x0177, "y"}, {0x0179, "Z"}, {0x017A, "z"}, {0x017B, "Z"}, {0x017C, "z"},
    {0x017F, "s"}, {0x0180, "b"}, {0x0186, "O"}, {0x018E, "E"}, {0x018F, "E"},
    {0x0190, "E"}, {0x0197, "I"}, {0x01A0, "O"}, {0x01A1, "o"}, {0x01AF, "U"},
    {0x01B0, "u"}, {0x01B5, "Z"}, {0x01B6, "z"}, {0x01C4, "DZ"}, {0x01C5, "Dz"},
    {0x01C6, "dz"}, {0x01C7, "LJ"}, {0x01C8, "Lj"}, {0x01C9, "lj"}, {0x01CA, "NJ"},
    {0x01CB, "Nj"}, {0x01CC, "nj"}, {0x01CD, "A"}, {0x01CE, "a"}, {0x01CF, "I"},
    {0x01D0, "i"}, {0x01D1, "O"}, {0x01D2, "o"}, {0x01D3, "U"}, {0x01D4, "u"},
    {0x01D5, "\xC3\x9C"}, {0x01D6, "\xC3\xBC"}, {0x01D7, "\xC3\x9C"}, {0x01D8, "\xC3\xBC"}, {0x01D9, "\xC3\x9C"},
    {0x01DA, "\xC3\xBC"}, {0x01DB, "\xC3\x9C"}, {0x01DC, "\xC3\xBC"}, {0x01DD, "e"}, {0x01DE, "\xC3\x84"},
    {0x01DF, "\xC3\xA4"}, {0x01E0, "A"}, {0x01E1, "a"}, {0x01E6, "G"}, {0x01E7, "g"},
    {0x01E8, "K"}, {0x01E9, "k"}, {0x01EA, "O"}, {0x01EB, "o"}, {0x01EC, "O"},
    {0x01ED, "o"}, {0x01F0, "j"}, {0x01F1, "DZ"}, {0x01F2, "Dz"}, {0x01F3, "dz"},
    {0x01F4, "G"}, {0x01F5, "g"}, {0x01F8, "N"}, {0x01F9, "n"}, {0x01FA, "\xC3\x85"},
    {0x01FB, "\xC3\xA5"}, {0x0200, "A"}, {0x0201, "a"}, {0x0202, "A"}, {0x0203, "a"},
    {0x0204, "E"}, {0x0205, "e"}, {0x0206, "E"}, {0x0207, "e"}, {0x0208, "I"},
    {0x0209, "i"}, {0x020A, "I"}, {0x020B, "i"}, {0x020C, "O"}, {0x020D, "o"},
    {0x020E, "O"}, {0x020F, "o"}, {0x0210, "R"}, {0x0211, "r"}, {0x0212, "R"},
    {0x0213, "r"}, {0x0214, "U"}, {0x0215, "u"}, {0x0216, "U"}, {0x0217, "u"},
    {0x0218, "S"}, {0x0219, "s"}, {0x021A, "T"}, {0x021B, "t"}, {0x021E, "H"},
    {0x021F, "h"}, {0x0226, "A"}, {0x0227, "a"}, {0x0228, "E"}, {0x0229, "e"},
    {0x022A, "\xC3\x96"}, {0x022B, "\xC3\xB6"}, {0x022C, "\xC3\x95"}, {0x022D, "\xC3\xB5"}, {0x022E, "O"},
    {0x022F, "o"}, {0x0230, "O"}, {0x0231, "o"}, {0x0232, "Y"}, {0x0233, "y"},
    {0x0237, "j"}, {0x1E00, "A"}, {0x1E01, "a"}, {0x1E02, "B"}, {0x1E03, "b"},
    {0x1E04, "B"}, {0x1E05, "b"}, {0x1E06, "B"}, {0x1E07, "b"}, {0x1E08, "\xC3\x87"},
    {0x1E09, "\xC3\xA7"}, {0x1E0A, "D"}, {0x1E0B, "d"}, {0x1E0C, "D"}, {0x1E0D, "d"},
    {0x1E0E, "D"}, {0x1E0F, "d"}, {0x1E10, "D"}, {0x1E11, "d"}, {0x1E12, "D"},
    {0x1E13, "d"}, {0x1E14, "E"}, {0x1E15, "e"}, {0x1E16, "E"}, {0x1E17, "e"},
    {0x1E18, "E"}, {0x1E19, "e"}, {0x1E1A, "E"}, {0x1E1B, "e"}, {0x1E1C, "E"},
    {0x1E1D, "e"}, {0x1E1E, "F"}, {0x1E1F, "f"}, {0x1E20, "G"}, {0x1E21, "g"},
    {0x1E22, "H"}, {0x1E23, "h"}, {0x1E24, "H"}, {0x1E25, "h"}, {0x1E26, "H"},
    {0x1E27, "h"}, {0x1E28, "H"}, {0x1E29, "h"}, {0x1E2A, "H"}, {0x1E2B, "h"},
    {0x1E2C, "I"}, {0x1E2D, "i"}, {0x1E2E, "\xC3\x8F"}, {0x1E2F, "\xC3\xAF"}, {0x1E30, "K"},
    {0x1E31, "k"}, {0x1E32, "K"}, {0x1E33, "k"}, {0x1E34, "K"}, {0x1E35, "k"},
    {0x1E36, "L"}, {0x1E37, "l"}, {0x1E38, "L"}, {0x1E39, "l"}, {0x1E3A, "L"},
    {0x1E3B, "l"}, {0x1E3C, "L"}, {0x1E3D, "l"}, {0x1E3E, "M"}, {0x1E3F, "m"},
    {0x1E40, "M"}, {0x1E41, "m"}, {0x1E42, "M"}, {0x1E43, "m"}, {0x1E44, "N"},
    {0x1E45, "n"}, {0x1E46, "N"}, {0x1E47, "n"}, {0x1E48, "N"}, {0x1E49, "n"},
    {0x1E4A, "N"}, {0x1E4B, "n"}, {0x1E4C, "\xC3\x95"}, {0x1E4D, "\xC3\xB5"}, {0x1E4E, "\xC3\x95"},
    {0x1E4F, "\xC3\xB5"}, {0x1E50, "O"}, {0x1E51, "o"}, {0x1E52, "O"}, {0x1E53, "o"},
    {0x1E54, "P"}, {0x1E55, "p"}, {0x1E56, "P"}, {0x1E57, "p"}, {0x1E58, "R"},
    {0x1E59, "r"}, {0x1E5A, "R"}, {0x1E5B, "r"}, {0x1E5C, "R"}, {0x1E5D, "r"},
    {0x1E5E, "R"}, {0x1E5F, "r"}, {0x1E60, "S"}, {0x1E61, "s"}, {0x1E62, "S"},
    {0x1E63, "s"}, {0x1E64, "S"}, {0x1E65, "s"}, {0x1E66, "\xC5\xA0"}, {0x1E67, "\xC5\xA1"},
    {0x1E68, "S"}, {0x1E69, "s"}, {0x1E6A, "T"}, {0x1E6B, "t"}, {0x1E6C, "T"},
    {0x1E6D, "t"}, {0x1E6E, "T"}, {0x1E6F, "t"}, {0x1E70, "T"}, {0x1E71, "t"},
    {0x1E72, "U"}, {0x1E73, "u"}, {0x1E74, "U"}, {0x1E75, "u"}, {0x1E76, "U"},
    {0x1E77, "u"}, {0x1E78, "U"}, {0x1E79, "u"}, {0x1E7A, "U"}, {0x1E7B, "u"},
    {0x1E7C, "V"}, {0x1E7D, "v"}, {0x1E7E, "V"}, {0x1E7F, "v"}, {0x1E80, "W"},
    {0x1E81, "w"}, {0x1E82, "W"}, {0x1E83, "w"}, {0x1E84, "W"}, {0x1E85, "w"},
    {0x1E86, "W"}, {0x1E87, "w"}, {0x1E88, "W"}, {0x1E89, "w"}, {0x1E8A, "X"},
    {0x1E8B, "x"}, {0x1E8C, "X"}, {0x1E8D, "x"}, {0x1E8E, "Y"}, {0x1E8F, "y"},
    {0x1E90, "Z"}, {0x1E91, "z"}, {0x1E92, "Z"}, {0x1E93, "z"}, {0x1E94, "Z"},
    {0x1E95, "z"}, {0x1E96, "h"}, {0x1E97, "t"}, {0x1E98, "w"}, {0x1E99, "y"},
    {0x1E9E, "SS"}, {0x1EA0, "A"}, {0x1EA1, "a"}, {0x1EA2, "A"}, {0x1EA3, "a"},
    {0x1EA4, "\xC3\x82"}, {0x1EA5, "\xC3\xA2"}, {0x1EA6, "\xC3\x82"}, {0x1EA7, "\xC3\xA2"}, {0x1EA8, "\xC3\x82"},
    {0x1EA9, "\xC3\xA2"}, {0x1EAA, "\xC3\x82"}, {0x1EAB, "\xC3\xA2"}, {0x1EAC, "A"}, {0x1EAD, "a"},
    {0x1EAE, "A"}, {0x1EAF, "a"}, {0x1EB0, "A"}, {0x1EB1, "a"}, {0x1EB2, "A"},
    {0x1EB3, "a"}, {0x1EB4, "A"}, {0x1EB5, "a"}, {0x1EB6, "A"}, {0x1EB7, "a"},
    {0x1EB8, "E"}, {0x1EB9, "e"}, {0x1EBA, "E"}, {0x1EBB, "e"}, {0x1EBC, "E"},
    {0x1EBD, "e"}, {0x1EBE, "\xC3\x8A"}, {0x1EBF, "\xC3\xAA"}, {0x1EC0, "\xC3\x8A"}, {0x1EC1, "\xC3\xAA"},
    {0x1EC2, "\xC3\x8A"}, {0x1EC3, "\xC3\xAA"}, {0x1EC4, "\xC3\x8A"}, {0x1EC5, "\xC3\xAA"}, {0x1EC6, "E"},
    {0x1EC7, "e"}, {0x1EC8, "I"}, {0x1EC9, "i"}, {0x1ECA, "I"}, {0x1ECB, "i"},
    {0x1ECC, "O"}, {0x1ECD, "o"}, {0x1ECE, "O"}, {0x1ECF, "o"}, {0x1ED0, "\xC3\x94"},
    {0x1ED1, "\xC3\xB4"}, {0x1ED2, "\xC3\x94"}, {0x1ED3, "\xC3\xB4"}, {0x1ED4, "\xC3\x94"}, {0x1ED5, "\xC3\xB4"},
    {0x1ED6, "\xC3\x94"}, {0x1ED7, "\xC3\xB4"}, {0x1ED8, "O"}, {0x1ED9, "o"}, {0x1EDA, "O"},
    {0x1EDB, "o"}, {0x1EDC, "O"}, {0x1EDD, "o"}, {0x1EDE, "O"}, {0x1EDF, "o"},
    {0x1EE0, "O"}, {0x1EE1, "o"}, {0x1EE2, "O"}, {0x1EE3, "o"}, {0x1EE4, "U"},
    {0x1EE5, "u"}, {0x1EE6, "U"}, {0x1EE7, "u"}, {0x1EE8, "U"}, {0x1EE9, "u"},
    {0x1EEA, "U"}, {0x1EEB, "u"}, {0x1EEC, "U"}, {0x1EED, "u"}, {0x1EEE, "U"},
    {0x1EEF, "u"}, {0x1EF0, "U"}, {0x1EF1, "u"}, {0x1EF2, "Y"}, {0x1EF3, "y"},
    {0x1EF4, "Y"}, {0x1EF5, "y"}, {0x1EF6, "Y"}, {0x1EF7, "y"}, {0x1EF8, "Y"},
    {0x1EF9, "y"}, {0x2010, "-"}, {0x2011, "-"}, {0x2012, "-"}, {0x2015, "-"},
    {0x2032, "'"}, {0x2033, "\x22"}, {0x2212, "-"},
};

// The code point of the well-formed sequence of `n` bytes at `at`.
char32_t decode(const std::string& s, size_t at, size_t n) {
    // The cast through unsigned char keeps bytes from 0x80 up from being sign-extended into the
    // high bits of the code point.
    const auto b = [&](size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(s[at + i])); };
    if (n == 1) return b(0);
    // The lead byte gives its low five bits and the next byte six: C5 81 becomes 5 << 6 | 1 =
    // 0x141. Nothing is checked here, so `n` must be what utf8_sequence returned for this
    // position.
    if (n == 2) return (b(0) & 0x1F) << 6 | (b(1) & 0x3F);
    if (n == 3) return (b(0) & 0x0F) << 12 | (b(1) & 0x3F) << 6 | (b(2) & 0x3F);
    return (b(0) & 0x07) << 18 | (b(1) & 0x3F) << 12 | (b(2) & 0x3F) << 6 | (b(3) & 0x3F);
}

}  // namespace

// Leaves `out` untouched when the name is unknown, so a caller's default survives a false result.
bool Import_Encoding_By_Name(const std::string& name, ImportEncoding& out) {
    const std::string n = lower(name);
    if (n == "auto") out = ENCODING_AUTO;
    else if (n == "utf-8" || n == "utf8") out = ENCODING_UTF8;
    else if (n == "cp1252" || n == "windows-1252") out = ENCODING_CP1252;
    else if (n == "latin1" || n == "latin-1" || n == "iso-8859-1") out = ENCODING_LATIN1;
    else return false;
    return true;
}

// Each name given here for an enumerator is also accepted by Import_Encoding_By_Name once lowered,
// which a change to either list should keep. The strings are literals, so the caller does not free
// them.
const char* Import_Encoding_Name(ImportEncoding encoding) {
    switch (encoding) {
        case ENCODING_AUTO: return "auto";
        case ENCODING_UTF8: return "UTF-8";
        case ENCODING_CP1252: return "Windows-1252";
        case ENCODING_LATIN1: return "Latin-1";
    }
    // Reached only for a value that is none of the enumerators.
    return "?";
}

// Runs both passes with the whole text as a single last piece. `utf8` is emptied before `bytes` is
// read, so the two must not be the same string. `warnings` is replaced, not added to.
ImportEncoding Import_Text_To_Utf8(const std::string& bytes, ImportEncoding encoding, std::string& utf8,
                                   std::vector<ImportTextWarning>& warnings) {
    utf8.clear();
    ImportTextDecoder decoder(encoding);
    decoder.scan(bytes.data(), bytes.size(), true);
    const ImportEncoding read_as = decoder.resolve(warnings);
    // Only a first estimate: a stray byte grows to two or three bytes in UTF-8, and the string
    // then grows as usual.
    if (read_as == ENCODING_UTF8) utf8.reserve(bytes.size());
    decoder.decode(bytes.data(), bytes.size(), true, utf8);
    return read_as;
}

namespace {

// FF FE marks little-endian and FE FF big-endian. The char literals compare correctly whether
// plain char is signed or not.
bool starts_utf16(const char* bytes, size_t n) {
    return n >= 2 && ((bytes[0] == '\xFF' && bytes[1] == '\xFE') || (bytes[0] == '\xFE' && bytes[1] == '\xFF'));
}

// The bytes a UTF-8 sequence with this first byte takes, 1 for any other byte.
size_t sequence_length(unsigned char c) {
    // These lead ranges must agree with those in utf8_sequence. A byte that cannot start a
    // sequence counts as 1, so walk_utf8 never holds it back for a next piece.
    if (c >= 0xC2 && c <= 0xDF) return 2;
    if (c >= 0xE0 && c <= 0xEF) return 3;
    if (c >= 0xF0 && c <= 0xF4) return 4;
    return 1;
}

}  // namespace

// Call it for the whole file before resolve(). An empty file still needs its one call with `last`
// set and `n` 0, as ImportStream::open makes.
void ImportTextDecoder::scan(const char* bytes, size_t n, bool last) {
    if (!started_) {
        // The mark is in the first two bytes; a first piece shorter than that waits for more.
        if (n < 2 && !last) {
            // The byte is kept in carry_, where the next call finds it both for the mark and, in
            // UTF-8, for the walk. A file of one byte gets past this test because `last` is set.
            carry_.append(bytes, n);
            return;
        }
        // A copy just for the look at the mark; nothing is consumed. If the first piece was the
        // single byte FF and this one starts with FE, the head is FF FE and the mark is still
        // found.
        std::string head = carry_ + std::string(bytes, n < 2 ? n : 2);
        started_ = true;
        // With Windows-1252 or Latin-1 asked for by name the mark is not looked for, and its two
        // bytes are decoded as ordinary characters.
        if ((asked_ == ENCODING_AUTO || asked_ == ENCODING_UTF8) && starts_utf16(head.data(), head.size())) {
            utf16_ = true;
            little_ = head[0] == '\xFF';
        }
    }
    // UTF-16 and the one-byte encodings have nothing to count or warn about.
    if (utf16_ || asked_ == ENCODING_CP1252 || asked_ == ENCODING_LATIN1) {
        // Drops a first byte held back above, since no walk follows here to take it over.
        carry_.clear();
        return;
    }
    walk_utf8(bytes, n, last, nullptr, true);
}

// Ends the first pass and sets up the second. The counts and the mark flags are not reset, so a
// decoder serves one file: ImportStream::open and Import_Text_To_Utf8 each start with a new one.
ImportEncoding ImportTextDecoder::resolve(std::vector<ImportTextWarning>& warnings) {
    // The second pass starts again at the file's first byte, so a leftover of the scan would be
    // put in front of the text.
    carry_.clear();
    line_ = column_ = 1;
    // On a tie the text is UTF-8, so plain ASCII with 0 strays and 0 sequences is UTF-8 too. A
    // Windows-1252 file whose only accented letter is the E9 ending "caf\xE9" has 1 stray against
    // 0 sequences and becomes Windows-1252.
    ImportEncoding read_as = asked_;
    if (utf16_) read_as = ENCODING_UTF8;
    // Text in Windows-1252 seldom forms a well-formed UTF-8 sequence (an accented letter is one
    // byte followed by ASCII); UTF-8 text with a stray byte has many more sequences than strays.
    else if (asked_ == ENCODING_AUTO) read_as = strays_ > sequences_ ? ENCODING_CP1252 : ENCODING_UTF8;
    // UTF-16 is reported to the caller as UTF-8, so only form_ tells decode() which walk to use.
    form_ = utf16_ ? (little_ ? FORM_UTF16LE : FORM_UTF16BE)
            : read_as == ENCODING_CP1252 ? FORM_CP1252
            : read_as == ENCODING_LATIN1 ? FORM_LATIN1
                                         : FORM_UTF8;
    // The mark is skipped in walk_utf16 by count, not by value, so it works even when its two
    // bytes come in different pieces.
    skip_ = utf16_ ? 2 : 0;
    // The scan's warnings describe bytes that failed as UTF-8. Once the text is read as
    // Windows-1252 those bytes are ordinary letters, and the warnings are dropped.
    warnings = form_ == FORM_UTF8 ? std::move(warnings_) : std::vector<ImportTextWarning>{};
    warnings_.clear();
    return read_as;
}

// Needs resolve() first, which sets form_. A call with no bytes and `last` set, as
// ImportStream::grow makes after a failed read, flushes carry_: a cut UTF-8 sequence comes out
// byte by byte in its Windows-1252 meaning, a lone high surrogate as U+FFFD.
void ImportTextDecoder::decode(const char* bytes, size_t n, bool last, std::string& out) {
    switch (form_) {
        case FORM_CP1252: cp1252_to_utf8(bytes, n, out); return;
        case FORM_LATIN1:
            // A Latin-1 byte is its own code point, so 0x80 becomes the control U+0080, where
            // Windows-1252 has the euro sign. One-byte forms never split a character and need no
            // carry_.
            for (size_t i = 0; i < n; ++i) append_utf8(out, static_cast<unsigned char>(bytes[i]));
            return;
        case FORM_UTF16LE: case FORM_UTF16BE: walk_utf16(bytes, n, last, out); return;
        case FORM_UTF8: walk_utf8(bytes, n, last, &out, false); return;
    }
}

// Both passes use this one walk, so the warnings of the scan and the text of the decoding agree on
// which bytes are strays.
void ImportTextDecoder::walk_utf8(const char* bytes, size_t n, bool last, std::string* out, bool scanning) {
    std::string piece = std::move(carry_);
    piece.append(bytes, n);
    carry_.clear();
    // A sequence that starts in the last three bytes and runs past them waits for the next piece.
    size_t end = piece.size();
    if (!last)
        for (size_t k = 1; k <= 3 && k <= piece.size(); ++k)
            if (sequence_length(static_cast<unsigned char>(piece[piece.size() - k])) > k) {
                // If the piece ends in E2 82, the byte 82 asks for nothing more, but E2 two from
                // the end needs three bytes, so both wait. With `last` set nothing waits, and both
                // become strays.
                end = piece.size() - k;
                break;
            }
    for (size_t at = 0; at < end;) {
        const size_t length = utf8_sequence(piece, at);
        if (length == 0) {
            if (scanning) {
                // Strays are counted one byte at a time: E2 82 followed by "A" gives two strays
                // and two warnings, then the "A" is read normally.
                ++strays_;
                std::string meant;
                cp1252_to_utf8(&piece[at], 1, meant);
                // A stray is never ASCII, so a "?" here cannot be a real question mark from the
                // file; it stands for a byte without a meaning. The decoding branch below must
                // keep the same rule, or the warning would quote something other than what is
                // written.
                if (meant.empty() || meant == "?") meant = "\xEF\xBF\xBD";
                char text[160];
                std::snprintf(text, sizeof text, "column %ld: the byte 0x%02X is not UTF-8; read as \"%s\" (Windows-1252)",
                              column_, static_cast<unsigned char>(piece[at]), meant.c_str());
                // The line goes in its own field, so the text names only the column.
                warnings_.push_back({line_, text});
            }
            if (out != nullptr) {
                std::string meant;
                cp1252_to_utf8(&piece[at], 1, meant);
                if (meant.empty() || meant == "?") meant = "\xEF\xBF\xBD";
                *out += meant;
            }
            ++at;
            // Columns count characters, not bytes: a stray is one column, and so is a sequence of
            // any length.
            ++column_;
            continue;
        }
        // ASCII is left out of the count because it reads the same in either encoding and says
        // nothing about which one was used.
        if (length > 1) ++sequences_;
        if (out != nullptr) out->append(piece, at, length);
        if (piece[at] == '\n') {
            ++line_;
            // The increment below brings this to 1 for the first character of the next line.
            column_ = 0;
        }
        ++column_;
        at += length;
    }
    carry_.assign(piece, end, std::string::npos);
}

// Keeps in carry_ whatever does not yet make a whole character: one byte of a unit, or a high
// surrogate with up to one byte of its partner.
void ImportTextDecoder::walk_utf16(const char* bytes, size_t n, bool last, std::string& out) {
    std::string piece = std::move(carry_);
    piece.append(bytes, n);
    carry_.clear();
    // Reads two bytes at `i`, so callers check that i + 1 is inside the piece first.
    const auto unit = [&](size_t i) -> char32_t {
        const unsigned a = static_cast<unsigned char>(piece[i]), b = static_cast<unsigned char>(piece[i + 1]);
        return little_ ? (b << 8 | a) : (a << 8 | b);
    };
    size_t i = 0;
    while (skip_ > 0 && i < piece.size()) {
        --skip_;
        ++i;
    }
    for (; i + 1 < piece.size(); i += 2) {
        char32_t u = unit(i);
        if (u >= 0xD800 && u <= 0xDBFF) {
            // A high surrogate whose partner is in the next piece waits for it.
            if (i + 3 >= piece.size() && !last) break;
            if (i + 3 < piece.size()) {
                const char32_t low = unit(i + 2);
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
                    // 0x1F600. The extra step of `i` passes over the low half.
                    u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
                    i += 2;
                } else {
                    // Only the high surrogate is replaced; the unit after it is not consumed and
                    // is read on its own in the next turn.
                    u = 0xFFFD;
                }
            } else {
                u = 0xFFFD;
            }
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            u = 0xFFFD;
        }
        append_utf8(out, u);
    }
    // Starts at `i`, which the break above leaves on the waiting high surrogate, so the next piece
    // reads it again together with its partner.
    if (!last && i < piece.size()) carry_.assign(piece, i, std::string::npos);
}

// Walks the text character by character. "Łódź" gives "Lódz" with a count of 2: ó has no entry in
// the table and stays. The count is of characters replaced, so one that becomes two letters counts
// once.
std::string Transliterate_For_1252(const std::string& utf8, int& count) {
    count = 0;
    std::string out;
    // Enough for the whole result, as no replacement is longer than its source.
    out.reserve(utf8.size());
    for (size_t at = 0; at < utf8.size();) {
        size_t n = utf8_sequence(utf8, at);
        // A byte outside any well-formed sequence is copied unchanged and the walk moves on by
        // one, so the loop always ends.
        if (n == 0) n = 1;
        const char32_t u = n == 1 ? 0 : decode(utf8, at, n);
        const Latin* end = latin_forms + sizeof latin_forms / sizeof latin_forms[0];
        // lower_bound gives the first entry not below `u`, which may be a different character or
        // the end, so both are checked before it is used.
        const Latin* found = std::lower_bound(latin_forms, end, u, [](const Latin& l, char32_t c) { return l.code < c; });
        if (n > 1 && found != end && found->code == u) {
            out += found->text;
            ++count;
        } else {
            out.append(utf8, at, n);
        }
        at += n;
    }
    return out;
}
