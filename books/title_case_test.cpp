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

TEST(TitleCase, CapitalisesWithTheWindows1252CapitalOfEachLetter) {
    // Accented letters lower with the frozen table and take their own capital: š Œ Ž Ÿ lie outside
    // the run where small and capital letters are 32 apart. A letter without a capital stays small.
    const struct { const char* in; const char* out; } table[] = {
        {"\xC9MILE", "\xC9mile"},
        {"\xE9mile \xF6stlund", "\xC9mile \xD6stlund"},
        {"\x9A" "koda", "\x8A" "koda"},                 // škoda -> Škoda
        {"\x8A" "KODA", "\x8A" "koda"},
        {"\x9C" "uvre", "\x8C" "uvre"},                 // œuvre -> Œuvre
        {"\x9E", "\x8E"},                               // ž -> Ž
        {"\xFF" "ves", "\x9F" "ves"},                   // ÿves -> Ÿves
        {"\xE0 \xFE", "\xC0 \xDE"},                     // à and þ, the ends of the run
        {"\xB5", "\xB5"},                               // µ has no capital
        {"\xDF" "e", "\xDF" "e"},                       // nor has ß
        {"\xF7x", "\xF7x"},                             // the division sign is not a letter
        {"x \xD7y", "X \xD7y"},
    };
    for (const auto& row : table) EXPECT_EQ(title_case(row.in), row.out) << row.in;
}
