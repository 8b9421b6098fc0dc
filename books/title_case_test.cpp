#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "books/title_case.h"

namespace {

std::string title_case(std::string text) {
    char buffer[256] = {};
    std::memcpy(buffer, text.data(), text.size());
    Title_Case(buffer);
    return buffer;
}

}  // namespace

TEST(TitleCase, Examples) {
    const struct { const char* in; const char* out; } table[] = {
        {"", ""},
        {"the hobbit", "The Hobbit"},
        {"THE HOBBIT", "The Hobbit"},
        {"mcdonald", "McDonald"},
        {"MCCARTHY", "McCarthy"},
        {"o'brien", "O'Brien"},
        {"j.r.r. tolkien", "J.R.R. Tolkien"},
        {"jean-paul", "Jean-paul"},
        {"one\ttwo", "One\ttwo"},           // only a blank starts a word
        {"  two blanks", "  Two Blanks"},
        {"emcee", "Emcee"},                 // a lower-case m is no "Mc"
        {"tom mcc", "Tom McC"},
        {"d'arcy o'", "D'arcy O'"},         // the apostrophe rule needs a capital O
        {"1st. 2nd", "1st. 2nd"},           // digits are never capitalised
        {"e.g. x", "E.G. X"},
    };
    for (const auto& row : table) EXPECT_EQ(title_case(row.in), row.out) << row.in;
}

TEST(TitleCase, SubtractsThirtyTwoOverWindows1252) {
    // Accented letters lower with the frozen table and capitalise by subtracting 32, even where the
    // capital lies elsewhere: 0xDF becomes 0xBF, 0xFF becomes 0xDF, 0x9A (s caron) becomes 'z'.
    const struct { const char* in; const char* out; } table[] = {
        {"\xC9MILE", "\xC9mile"},
        {"\xE9mile \xF6stlund", "\xC9mile \xD6stlund"},
        {"\xDF", "\xBF"},
        {"\xFF", "\xDF"},
        {"\x8A" "a", "z" "a"},                // capital S caron lowers to 0x9A, then minus 32
        {"\xF7x", "\xF7x"},                   // the division sign is not a letter
        {"x \xD7y", "X \xD7y"},
    };
    for (const auto& row : table) EXPECT_EQ(title_case(row.in), row.out) << row.in;
}
