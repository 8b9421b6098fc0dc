/*
 * Checks the conversion between UTF-8 and Windows-1252 in both directions, including what becomes
 * of input that does not fit, and samples the case and letter functions at the edges of their
 * ranges.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/text/text1252.h"

TEST(Utf8Text, EveryByteSurvivesUtf8) {
    // Starts at 1 because a zero byte comes back as '?', as the last check of the next test shows.
    for (int c = 1; c < 256; ++c) {
        const char byte = static_cast<char>(c);
        std::string utf8;
        cp1252_to_utf8(&byte, 1, utf8);
        // Set to -1 so that a count left untouched would be noticed.
        int unmapped = -1;
        EXPECT_EQ(utf8_to_cp1252(utf8, unmapped), std::string(1, byte)) << c;
        EXPECT_EQ(unmapped, 0) << c;
    }
}

TEST(Utf8Text, ConvertsUtf8) {
    // A malformed sequence uses up one byte at a time, so C0 AF gives two '?' and ED A0 80 three,
    // whereas a valid character that does not fit gives one. The literal "a\xFF" is split from "b"
    // because the hex escape would swallow the b.
    const struct { const char* utf8; const char* ansi; int unmapped; } table[] = {
        {"caf\xC3\xA9", "caf\xE9", 0},                       // é
        {"\xE2\x82\xAC 5", "\x80 5", 0},                     // euro sign
        {"\xE2\x80\x9Cq\xE2\x80\x9D", "\x93q\x94", 0},       // curly quotes
        {"\xC5\x93uvre", "\x9Cuvre", 0},                     // oe ligature
        {"\xE6\x97\xA5\xE6\x9C\xAC", "??", 2},               // Japanese: one '?' per character
        {"\xF0\x9F\x98\x80!", "?!", 1},                      // outside the basic plane
        {"a\xFF" "b", "a?b", 1},                              // not UTF-8
        {"\xC3", "?", 1},                                    // cut short
        {"\xC0\xAF", "??", 2},                               // overlong form
        {"\xED\xA0\x80", "???", 3},                          // surrogate
    };
    for (const auto& row : table) {
        int unmapped = -1;
        EXPECT_EQ(utf8_to_cp1252(row.utf8, unmapped), row.ansi) << row.utf8;
        EXPECT_EQ(unmapped, row.unmapped) << row.utf8;
    }
    int unmapped = 0;
    // The explicit length keeps the text from ending at its zero.
    EXPECT_EQ(utf8_to_cp1252(std::string("a\0b", 3), unmapped), "a?b");  // a zero cannot be stored
    EXPECT_EQ(unmapped, 1);
}

TEST(Utf8Text, FrozenTables) {
    EXPECT_EQ(ansi_lower('Q'), 'q');
    EXPECT_EQ(ansi_lower(0xC0), 0xE0);
    EXPECT_EQ(ansi_lower(0xDE), 0xFE);
    EXPECT_EQ(ansi_lower(0xD7), 0xD7);   // multiplication sign
    EXPECT_EQ(ansi_lower(0xDF), 0xDF);   // sharp s has no capital here
    EXPECT_EQ(ansi_lower(0x9F), 0xFF);
    EXPECT_EQ(ansi_lower(0x8A), 0x9A);
    EXPECT_EQ(ansi_lower('['), '[');
    // The element type is spelled out because the list mixes char and int.
    for (int c : std::initializer_list<int>{'a', 'Z', 0x83, 0x8A, 0x9F, 0xAA, 0xB5, 0xBA, 0xC0, 0xDF, 0xF8, 0xFF})
        EXPECT_TRUE(ansi_is_alpha(static_cast<uint8_t>(c))) << c;
    for (int c : std::initializer_list<int>{'0', ' ', '.', '\'', '@', '[', 0x80, 0x99, 0xA9, 0xD7, 0xF7})
        EXPECT_FALSE(ansi_is_alpha(static_cast<uint8_t>(c))) << c;
}
