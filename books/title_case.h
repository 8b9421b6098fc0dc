// The normalisation of every typed text before it is stored or searched.
#pragma once

// Lowers `text` (Windows-1252, zero-terminated) in place with ansi_lower, then capitalises, by
// subtracting 32 from an alphabetic character: the first character, one after a blank, one after
// "Mc", one after '.', and one after "O'". Each test sees the capitals made before it.
void Title_Case(char* text);
