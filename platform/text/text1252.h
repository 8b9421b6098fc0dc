// Windows-1252: the catalogue's character set. Our own frozen tables (never the C locale), used by
// the platform layer at every edge between the program's bytes and the toolkit's text, and by the
// program for its ANSI lower-casing and alphabetic test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The Unicode code point of a 1252 byte. The five bytes 1252 leaves undefined (0x81, 0x8D, 0x8F,
// 0x90, 0x9D) map to the C1 control of the same value, so that every byte survives a round trip.
uint32_t cp1252_to_unicode(uint8_t byte);
// The 1252 byte for a code point, or '?' when 1252 cannot hold it; `held` (when given) tells which.
uint8_t unicode_to_cp1252(uint32_t code_point, bool* held = nullptr);

// ANSI lower-casing of one byte: A-Z and the accented capitals 0xC0-0xDE (except 0xD7) add 32;
// 0x8A, 0x8C, 0x8E become 0x9A, 0x9C, 0x9E and 0x9F becomes 0xFF. Everything else is unchanged.
uint8_t ansi_lower(uint8_t byte);
// ANSI upper-casing, the inverse of ansi_lower: a-z and the accented small letters 0xE0-0xFE
// (except 0xF7) subtract 32; 0x9A, 0x9C, 0x9E become 0x8A, 0x8C, 0x8E and 0xFF becomes 0x9F. A
// letter with no capital in the set (0xB5 micro sign, 0xDF sharp s, 0x83, 0xAA, 0xBA) is unchanged.
uint8_t ansi_upper(uint8_t byte);
// Lower-cases a NUL-terminated text in place.
void ansi_lower_text(char* text);
// The ANSI alphabetic test: A-Z, a-z, 0x83, 0x8A, 0x8C, 0x8E, 0x9A, 0x9C, 0x9E, 0x9F, 0xAA, 0xB5,
// 0xBA and 0xC0-0xFF except 0xD7 and 0xF7.
bool ansi_is_alpha(uint8_t byte);

// Appends the UTF-8 form of the code point `u` (at most U+10FFFF) to `out`.
void append_utf8(std::string& out, uint32_t u);
// Appends the UTF-8 form of the 1252 bytes [text, text + length) to `out`.
void cp1252_to_utf8(const char* text, size_t length, std::string& out);
// Converts UTF-8 to 1252. A character 1252 cannot hold, a malformed UTF-8 sequence and U+0000
// (which cannot live in a zero-terminated field) each become one '?'; `unmapped` counts them.
std::string utf8_to_cp1252(const std::string& utf8, int& unmapped);
