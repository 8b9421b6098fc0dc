// Page statistics: the total of all books' page counts, the average per book and an estimated word
// count at 342 words per page, tallied afresh each time the dialog opens.
#pragma once

#include <cstdint>

#include "engine/rf.h"
#include "platform/win/win.h"
#include "resources/ids.h"   // its controls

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

// ---- The dialog (it needs the shell's open catalogue and grid).

constexpr const char* PAGE_STATS_TEMPLATE = "PAGE_STATS";

// Where the dialog draws its three numbers, in dialog units: just right of the labels 102, 103 and
// 104 (which end at x 84), level with each. With the 8 x 16 pixel base units the template was drawn
// for, that is (170, 4), (170, 28) and (170, 52).
constexpr int PAGE_STATS_VALUE_X = 85;
constexpr int PAGE_STATS_TOTAL_Y = 2, PAGE_STATS_AVERAGE_Y = 14, PAGE_STATS_WORDS_Y = 26;
constexpr Color PAGE_STATS_VALUE_COLOR = rgb(0, 0, 255);

// A value's place in the dialog's client pixels (dialog units x, y of the template PAGE_STATS).
void Page_Stats_Value_Place(int x, int y, int* px, int* py);

// The values the dialog shows, from the last tally.
extern PageTally page_tally;

// Tallies the open catalogue into page_tally, reporting a failed step (owned by the grid's window).
void Tally_Page_Stats();

// Menu Page Statistics: the tally, then the dialog; 0 without either when no catalogue is open or
// it holds no book.
intptr_t Show_Page_Stats(Window* owner);

intptr_t BLD_MF_PAGESTATISTICSDLGPROC(Window* dialog, uint32_t message, uintptr_t wparam, intptr_t lparam);
