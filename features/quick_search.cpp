#include "features/quick_search.h"

#include <cstring>

#include "platform/text/text1252.h"
#include "books/title_case.h"
#include "engine/rf_rank.h"
#include "session/catalogue_file.h"
#include "session/grid.h"
#include "resources/ids.h"

char last_search_text[SEARCH_TEXT_SIZE] = "";

namespace {

constexpr const char* SEARCH_ERROR_CAPTION = "ERROR";

void search_error(Window* bar, const char* text) { message_box(bar, text, SEARCH_ERROR_CAPTION, MB_ICONSTOP); }

// The position in key `key`'s order of the first book whose field equals `value`, by a walk from the
// first entry: the way there when the index cannot tell the position itself (a damaged leaf), so
// that the error comes where the walk meets the damage. -1 when the walk could not start.
int32_t first_position_of(Window* bar, int16_t key, const char* value) {
    const char* field = Book_Field(&current_book, key - 1);
    if (rf_step(&catalogue, key, RF_FIRST) != RF_OK) {
        search_error(bar, "Error Seq'ing in QuickSearch");
        return -1;
    }
    if (rf_read(&catalogue, book_fields) != RF_OK) {
        search_error(bar, "Error reading in QuickSearch");
        return -1;
    }
    int32_t n = 0;
    while (std::strcmp(field, value) != 0) {
        // A failure part way ends the count where it stands.
        if (rf_step(&catalogue, key, RF_NEXT) != RF_OK) {
            search_error(bar, "Error 582 Seq'ing in QuickSearch");
            break;
        }
        if (rf_read(&catalogue, book_fields) != RF_OK) {
            search_error(bar, "Error 892 reading in QuickSearch");
            break;
        }
        ++n;
    }
    return n;
}

}  // namespace

void QuickSearch(Window* bar) {
    if (!Catalogue_Is_Open()) return;
    char text[SEARCH_TEXT_SIZE];
    get_dlg_item_text(bar, IDC_BAR_SEARCH, text, sizeof text);
    if (text[0] == '\0') return;
    // A keystroke notifies several times; a text typed in its normalised form searches once.
    if (std::strcmp(text, last_search_text) == 0) return;
    if (!ansi_is_alpha(static_cast<uint8_t>(text[0]))) {
        // A search starts with a letter: anything else clears the box.
        last_search_text[0] = '\0';
        set_dlg_item_text(bar, IDC_BAR_SEARCH, "");
        return;
    }
    Title_Case(text);
    std::memcpy(last_search_text, text, sizeof last_search_text);

    const int16_t key = grid.column_field[0];
    if (key < KEY_TITLE || key > BOOK_KEYS) return;
    const int16_t found = rf_find(&catalogue, key, text, 'S', RF_FIND_AT_OR_AFTER);
    if (found != RF_OK && found != RF_FOUND_GREATER) return;
    // The find stands on the first entry of the found value: its position is that value's first,
    // and the grid goes there without reading the book (a book that cannot be read is then the
    // grid's read error, at its row).
    int32_t ranked = -1;
    const bool have_rank = rf_rank(&catalogue, key, &ranked) == RF_OK;
    int32_t n = ranked;
    if (!have_rank) {
        Point_Fields_At(&current_book);
        // A found entry whose book cannot be read is treated like no find: the grid stays.
        if (rf_read(&catalogue, book_fields) != RF_OK) return;
        char value[TITLE_SIZE] = "";   // the widest indexed field
        std::strncat(value, Book_Field(&current_book, key - 1), Book_Field_Size(key - 1) - 1);
        n = first_position_of(bar, key, value);
    }
    if (n < 0 || n == grid.top) return;
    grid.top = n;
    grid.highlight = 0;
    Compute_Layout();
    if (Window* main = Grid_Main_Window()) set_scroll_pos(main, SB_VERT, grid.top, true);
    Refresh_Grid();
}
