// The page-count check that the Add dialog and the importer share.
#pragma once

#include "books/book_record.h"

enum PageCountResult {
    PAGES_OK,
    PAGES_ALPHABETIC,    // a letter in the text: "Your input for Page count [%s], contains ..."
    PAGES_TOO_LARGE,     // above 9999: "Page count must not exeed 9999 pages"
    PAGES_TOO_SMALL,     // below 0: "Page count must not be below 0 pages"
};

// Checks `text` and, when it passes, writes the count into `pages` as "%04d". An empty text counts as
// 0. The count is read like a C decimal conversion: leading blanks and tabs, one optional sign, digits
// up to the first other character (no digits is 0), so "1.5" is 1 and " 12" is 12. Digits beyond the
// range saturate rather than wrap. `pages` is left as it was unless the result is PAGES_OK; it may be
// the same buffer as `text`.
PageCountResult Normalise_Page_Count(const char* text, char (&pages)[PAGES_SIZE]);

// The stored page text read back as a number, the same decimal conversion (no checks).
long Page_Count_Value(const char* pages);
