// Windows-1252: the code points of the high controls, what the set cannot hold, and the ANSI
// lower-casing and alphabetic test.
#include <gtest/gtest.h>

#include "platform/text/text1252.h"

namespace {

TEST(Text1252, CodePointsOfTheHighControlsAndWhat1252CannotHold) {
    struct Case {
        uint32_t code_point;
        uint8_t byte;
    };
    const Case cases[] = {
        {0x20AC, 0x80}, {0x201C, 0x93}, {0x0160, 0x8A}, {0x0178, 0x9F}, {0x00E9, 0xE9}, {0x00A0, 0xA0},
        {0x4E2D, '?'}, {0x0100, '?'}, {0x1F600, '?'}, {0x0081, 0x81},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(unicode_to_cp1252(c.code_point), c.byte) << std::hex << c.code_point;
        if (c.byte != '?') {
            EXPECT_EQ(cp1252_to_unicode(c.byte), c.code_point) << std::hex << c.code_point;
        }
    }
}

TEST(Text1252, LowerCasingAndTheAlphabeticTest) {
    struct Case {
        uint8_t byte;
        uint8_t lower;
        bool alpha;
    };
    const Case cases[] = {
        {'A', 'a', true}, {'z', 'z', true}, {'0', '0', false}, {' ', ' ', false}, {'\'', '\'', false},
        {0xC9, 0xE9, true},   // É
        {0xD7, 0xD7, false},  // multiplication sign
        {0xDF, 0xDF, true},   // sharp s has no capital here
        {0xF7, 0xF7, false},  // division sign
        {0x8A, 0x9A, true},   // Š
        {0x9F, 0xFF, true},   // Ÿ
        {0xAA, 0xAA, true},   // feminine ordinal
        {0xB5, 0xB5, true},   // micro
        {0xA9, 0xA9, false},  // copyright
        {0x80, 0x80, false},  // euro
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ansi_lower(c.byte), c.lower) << int(c.byte);
        EXPECT_EQ(ansi_is_alpha(c.byte), c.alpha) << int(c.byte);
    }
    // Upper-casing undoes lower-casing for every capital, and leaves a letter without one alone.
    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<uint8_t>(b);
        if (ansi_lower(byte) != byte) {
            EXPECT_EQ(ansi_upper(ansi_lower(byte)), byte) << b;
        }
        if (ansi_upper(byte) != byte) {
            EXPECT_EQ(ansi_lower(ansi_upper(byte)), byte) << b;
        }
    }
    for (uint8_t no_capital : {0x83, 0xAA, 0xB5, 0xBA, 0xDF, 0xF7, 0xD7}) EXPECT_EQ(ansi_upper(no_capital), no_capital);
    EXPECT_EQ(ansi_upper(0x9A), 0x8A);
    EXPECT_EQ(ansi_upper(0xFF), 0x9F);
    char text[] = "MCCARTHY \xC9MILE";
    ansi_lower_text(text);
    EXPECT_STREQ(text, "mccarthy \xE9mile");
}

}  // namespace
