/*
 * Sums the catalogue's page counts in one walk and shows the results in a modal dialog.
 * Show_Page_Stats tallies before it runs the dialog, because painting draws from page_tally and
 * reads no book. A failed tally puts up a message box first, and the dialog then opens with
 * whatever was summed.
 */
#include "features/page_stats.h"

#include <cstdio>

#include "books/book_record.h"
#include "books/page_count.h"
#include "session/catalogue_file.h"
#include "session/dialogs.h"
#include "session/grid.h"

PageWalk Tally_Pages(RecordFile* file, int32_t books, PageTally* tally) {
    *tally = PageTally{};
    // rf_read delivers through book_fields, so these must point into current_book before the first
    // read; the loop takes each page count from there.
    Point_Fields_At(&current_book);
    if (rf_step(file, KEY_TITLE, RF_FIRST) != RF_OK) return PAGES_FIRST_STEP_FAILED;
    if (rf_read(file, book_fields) != RF_OK) return PAGES_FIRST_READ_FAILED;

    PageWalk result = PAGES_TALLIED;
    int64_t total = 0;
    // The first book is already read, hence the addition before the step. A step result other than
    // RF_OK ends the walk and keeps PAGES_TALLIED.
    for (;;) {
        total += Page_Count_Value(current_book.pages);
        if (rf_step(file, KEY_TITLE, RF_NEXT) != RF_OK) break;
        if (rf_read(file, book_fields) != RF_OK) {
            result = PAGES_NEXT_READ_FAILED;
            break;
        }
    }
    tally->total_pages = total;
    // The divisor is the caller's count, not the number of books read: 250 pages read before a
    // failure among 3 books give 83.
    tally->average = books > 0 ? static_cast<int32_t>(total / books) : 0;
    tally->total_words = total * WORDS_PER_PAGE;
    return result;
}

// ---- The dialog.

PageTally page_tally{};

namespace {

constexpr const char* PAGE_STATS_ERROR_CAPTION = "ERROR";
// The longest int64_t, -9223372036854775808, takes 20 characters and the NUL.
constexpr int PAGE_VALUE_SIZE = 24;

void draw_value(DeviceContext* dc, int y, int64_t value) {
    char text[PAGE_VALUE_SIZE];
    std::snprintf(text, sizeof text, "%lld", static_cast<long long>(value));
    int px = 0, py = 0;
    Page_Stats_Value_Place(PAGE_STATS_VALUE_X, y, &px, &py);
    text_out(dc, px, py, text, -1);
}

void paint_values(Window* dialog) {
    PaintInfo info;
    DeviceContext* dc = begin_paint(dialog, &info);
    const Color old_color = set_text_color(dc, PAGE_STATS_VALUE_COLOR);
    const BackgroundMode old_mode = set_bk_mode(dc, TRANSPARENT);
    draw_value(dc, PAGE_STATS_TOTAL_Y, page_tally.total_pages);
    draw_value(dc, PAGE_STATS_AVERAGE_Y, page_tally.average);
    draw_value(dc, PAGE_STATS_WORDS_Y, page_tally.total_words);
    set_bk_mode(dc, old_mode);
    set_text_color(dc, old_color);
    end_paint(dialog, dc);
}

}  // namespace

// Half the divisor is added before dividing: with base units 8 x 16, x 85 gives 682 / 4 = 170 and
// y 14 gives 228 / 8 = 28. Without the template those same units are assumed.
void Page_Stats_Value_Place(int x, int y, int* px, int* py) {
    int base_width = 8, base_height = 16;
    if (const DialogTemplate* page_stats = find_dialog_template(PAGE_STATS_TEMPLATE)) {
        dialog_base_units(*page_stats, &base_width, &base_height);
    }
    *px = (x * base_width + 2) / 4;
    *py = (y * base_height + 4) / 8;
}

void Tally_Page_Stats() {
    const char* failure = nullptr;
    switch (Tally_Pages(&catalogue, grid.count, &page_tally)) {
    case PAGES_FIRST_STEP_FAILED: failure = "Error Seq'ing FIRST in Tally_Page_Stats"; break;
    case PAGES_FIRST_READ_FAILED: failure = "Error reading FIRST in Tally_Page_Stats"; break;
    case PAGES_NEXT_READ_FAILED: failure = "Error reading NEXT in Tally_Page_Stats"; break;
    default: break;
    }
    if (failure != nullptr) message_box(grid_window, failure, PAGE_STATS_ERROR_CAPTION, MB_ICONSTOP);
}

intptr_t Show_Page_Stats(Window* owner) {
    if (grid.count == 0 || !Catalogue_Is_Open()) return 0;
    Tally_Page_Stats();
    return Run_Dialog(owner, PAGE_STATS_TEMPLATE, BLD_MF_PAGESTATISTICSDLGPROC);
}

intptr_t BLD_MF_PAGESTATISTICSDLGPROC(Window* dialog, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    static const int icon_pictures[] = {IDC_PAGE_STATS_PICTURE_RIGHT, IDC_PAGE_STATS_PICTURE_LEFT};
    if (message == WM_PAINT) {
        paint_values(dialog);
        return 1;
    }
    // Comparing the whole of wparam also requires a notification code of 0, which is a button
    // click.
    if (message == WM_COMMAND && command_from_control(lparam) && wparam == IDOK) {
        end_dialog(dialog, IDOK);
        return 1;
    }
    return Dialog_Common_Handling(dialog, message, wparam, lparam, icon_pictures, 2);
}
