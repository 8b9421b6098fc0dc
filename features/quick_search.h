// QuickSearch: as the user types the beginning of a value of the grid's leading column into the
// Controls bar's search box, the first book at or after the typed text becomes the first row.
#pragma once

#include "platform/win/win.h"

constexpr int SEARCH_TEXT_SIZE = 99;   // the search box's text read: 98 characters and the NUL

// The last search carried out, normalised; "" at start.
extern char last_search_text[SEARCH_TEXT_SIZE];

// Searches for the text of the bar's search box; the effect is on the grid's state and the screen.
void QuickSearch(Window* bar);
