#include "books/title_case.h"

#include <cstdint>

#include "platform/text/text1252.h"

void Title_Case(char* text) {
    auto* t = reinterpret_cast<uint8_t*>(text);
    if (t[0] == 0) return;
    for (int i = 0; t[i] != 0; ++i) t[i] = ansi_lower(t[i]);

    // Only a capital made here can be the 'M' of "Mc" or the 'O' of "O'", since everything was
    // lowered first. The subtraction is not an upper-casing: 0xDF becomes 0xBF, 0xFF becomes 0xDF, and
    // stored texts depend on exactly this.
    for (int i = 0; t[i] != 0; ++i) {
        const bool word_start = i == 0 || t[i - 1] == ' ' || t[i - 1] == '.' ||
                                (i >= 2 && t[i - 1] == 'c' && t[i - 2] == 'M') ||
                                (i >= 2 && t[i - 1] == '\'' && t[i - 2] == 'O');
        if (word_start && ansi_is_alpha(t[i])) t[i] = static_cast<uint8_t>(t[i] - 32);
    }
}
