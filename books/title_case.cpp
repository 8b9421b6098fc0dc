#include "books/title_case.h"

#include <cstdint>

#include "platform/text/text1252.h"

void Title_Case(char* text) {
    auto* t = reinterpret_cast<uint8_t*>(text);
    if (t[0] == 0) return;
    for (int i = 0; t[i] != 0; ++i) t[i] = ansi_lower(t[i]);

    // Only a capital made here can be the 'M' of "Mc" or the 'O' of "O'", since everything was
    // lowered first. A letter without a capital in the set (the micro sign, sharp s) stays small.
    for (int i = 0; t[i] != 0; ++i) {
        const bool word_start = i == 0 || t[i - 1] == ' ' || t[i - 1] == '.' ||
                                (i >= 2 && t[i - 1] == 'c' && t[i - 2] == 'M') ||
                                (i >= 2 && t[i - 1] == '\'' && t[i - 2] == 'O');
        if (word_start && ansi_is_alpha(t[i])) t[i] = ansi_upper(t[i]);
    }
}
