// Page statistics: the total of all books' page counts, the average per book and an estimated word
// count at 342 words per page, tallied afresh each time the dialog opens.
#pragma once

#include <cstdint>

#include "engine/rf.h"

constexpr int WORDS_PER_PAGE = 342;

struct PageTally {
    int64_t total_pages;
    int32_t average;        // total_pages / books, truncated toward zero
    int64_t total_words;    // total_pages * WORDS_PER_PAGE, exact however large
};

enum PageWalk : int { PAGES_TALLIED, PAGES_FIRST_STEP_FAILED, PAGES_FIRST_READ_FAILED, PAGES_NEXT_READ_FAILED };

// Reads every book of `file` once in title order (into current_book) and sums their page counts;
// the average divides by `books` (the catalogue's count). A walk that fails at its first step or read
// gives all three values 0; one that fails later gives the values of the books read so far.
PageWalk Tally_Pages(RecordFile* file, int32_t books, PageTally* tally);
