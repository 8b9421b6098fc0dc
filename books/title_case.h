// The normalisation of every typed text before it is stored or searched.
#pragma once

// Lowers `text` (Windows-1252, zero-terminated) in place with ansi_lower, then capitalises with
// ansi_upper an alphabetic character that is the first one, one after a blank, one after "Mc", one
// after '.', or one after "O'". Each test sees the capitals made before it. A letter with no capital
// in the set (µ, ß) stays small.
void Title_Case(char* text);
