// Windows-1252 text for the catalogue: lower-casing, the alphabetic test and the mapping to and from
// Unicode over the platform's frozen tables (platform/text), which never consult the C locale, so
// stored texts and key order are the same on every machine; and UTF-8 conversion for CSV files.
#pragma once

#include <cstdint>
#include <string>

// Lower case of one byte: A-Z, the accented capitals 0xC0..0xDE (not 0xD7) and Š Œ Ž Ÿ.
uint8_t Ansi_Lower(uint8_t c);
// Upper case of one byte, the inverse of Ansi_Lower: a-z, 0xE0..0xFE (not 0xF7) and š œ ž ÿ; a
// letter with no capital in the set (µ, ß) stays as it is.
uint8_t Ansi_Upper(uint8_t c);
// True for the letters of the set: A-Z, a-z, ƒ Š Œ Ž š œ ž Ÿ ª µ º and 0xC0..0xFF except × and ÷.
bool Ansi_Is_Alpha(uint8_t c);

// The Unicode code point of a byte. The five bytes the set leaves undefined (0x81 0x8D 0x8F 0x90 0x9D)
// map to the code points of the same value, so that every byte survives a round trip.
char32_t Ansi_To_Unicode(uint8_t c);
// The byte for a code point, or -1 when the set cannot hold it.
int Unicode_To_Ansi(char32_t u);

// Appends the UTF-8 form of the Windows-1252 bytes [text, text + length) to `out`.
void Ansi_To_Utf8(const char* text, size_t length, std::string& out);

// Converts UTF-8 to Windows-1252. A character the set cannot hold, a malformed UTF-8 sequence and
// U+0000 (which cannot live in a zero-terminated field) each become one '?'; `unmapped` counts them.
std::string Utf8_To_Ansi(const std::string& utf8, int& unmapped);
