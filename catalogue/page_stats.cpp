/*
 * Sums the page counts in one walk through the shared current_book, then derives the average and
 * the words when the walk ends, whether complete or cut short.
 */
#include "catalogue/page_stats.h"

#include "catalogue/book_record.h"
#include "catalogue/page_count.h"

PageWalk Tally_Pages(RecordFile* file, int32_t books, PageTally* tally) {
    *tally = PageTally{};
    Point_Fields_At(&current_book);
    if (rf_step(file, KEY_TITLE, RF_FIRST) != RF_OK) return PAGES_FIRST_STEP_FAILED;
    if (rf_read(file, book_fields) != RF_OK) return PAGES_FIRST_READ_FAILED;

    PageWalk result = PAGES_TALLIED;
    int64_t total = 0;
    for (;;) {
        total += Page_Count_Value(current_book.pages);
        if (rf_step(file, KEY_TITLE, RF_NEXT) != RF_OK) break;
        if (rf_read(file, book_fields) != RF_OK) {
            result = PAGES_NEXT_READ_FAILED;
            break;
        }
    }
    tally->total_pages = total;
    // The divisor comes from the caller, not from this walk, so zero is caught here.
    tally->average = books > 0 ? static_cast<int32_t>(total / books) : 0;
    tally->total_words = total * WORDS_PER_PAGE;
    return result;
}
