/*
 * Moves book data between a dialog's run of edit boxes and a BookRecord, checks it, and runs the
 * dialogs that act on the highlighted book. Opening such a dialog needs an open catalogue with at
 * least one book; WM_INITDIALOG then seeks the book, reads it into current_book and fills the
 * boxes. The confirm button goes to the callback in HighlightedBookDialog, and End_Book_Change
 * turns the engine's status into a message or a repainted grid. The engine's current record,
 * current_book and the grid position are shared state, so the seek must come before the read.
 */
#include "features/book_form.h"

#include <cstdio>

#include "books/page_count.h"
#include "books/title_case.h"
#include "session/catalogue_file.h"
#include "session/dialogs.h"
#include "session/grid.h"

namespace {

// Edit offset -> record field: title, first name, last name, publisher, subject, pages, location,
// comments.
constexpr int edit_fields[BOOK_EDITS] = {0, 2, 1, 3, 4, 5, 6, 7};
// The longest text each edit box takes: the field's width less its NUL, and four digits of pages.
constexpr int edit_limits[BOOK_EDITS] = {TITLE_SIZE - 1,     AUTHOR_FIRST_SIZE - 1, AUTHOR_LAST_SIZE - 1,
                                         PUBLISHER_SIZE - 1, SUBJECT_SIZE - 1,      PAGES_DIGITS,
                                         LOCATION_SIZE - 1,  COMMENTS_SIZE - 1};
// An index in record order, as Title_Case_Book counts, not an edit box offset. The two agree here
// because edit_fields[5] is 5.
constexpr int PAGES_FIELD = 5;
constexpr int MESSAGE_SIZE = 128;
constexpr int book_pictures[] = {IDC_BOOK_PICTURE_LEFT, IDC_BOOK_PICTURE_RIGHT};

// WM_INITDIALOG: the highlighted book into the edit boxes. False when the dialog has been ended or
// the book was not reached (the boxes stay empty).
bool show_book(const HighlightedBookDialog& kind, Window* dialog) {
    dialog_shown = 1;
    for (int i = 0; i < BOOK_EDITS; ++i) {
        if (kind.read_only) edit_set_read_only(dialog, IDC_BOOK_TITLE + i, true);
        else edit_limit_text(dialog, IDC_BOOK_TITLE + i, edit_limits[i]);
    }
    // Must come before rf_read: the read goes through book_fields, while the boxes are filled from
    // current_book.
    Point_Fields_At(&current_book);
    // rf_read takes the engine's current record, so going on after a seek that stopped short would
    // show a different book.
    if (Seek_Highlighted_Book(dialog, kind.first_failed, kind.next_failed) != SEEK_FOUND) return false;
    if (rf_read(&catalogue, book_fields) != RF_OK) {
        message_box(dialog, kind.read_failed, MODIFY_ERROR_CAPTION, MB_ICONSTOP);
        end_dialog(dialog, BOOK_DIALOG_CANCELLED);
        return false;
    }
    Fill_Book_Edits(dialog, IDC_BOOK_TITLE, &current_book);
    return true;
}

}  // namespace

void Limit_Book_Edits(Window* dialog, int first_id) {
    for (int i = 0; i < BOOK_EDITS; ++i) edit_limit_text(dialog, first_id + i, edit_limits[i]);
}

// Box offset and record field differ for the names: offset 1 is read into field 2 and offset 2
// into field 1. Fill_Book_Edits uses the same table, so a book survives the round trip.
void Read_Book_Edits(const Window* dialog, int first_id, BookRecord* book) {
    for (int i = 0; i < BOOK_EDITS; ++i) {
        const int field = edit_fields[i];
        get_dlg_item_text(dialog, first_id + i, Book_Field(book, field), Book_Field_Size(field));
    }
}

void Fill_Book_Edits(Window* dialog, int first_id, const BookRecord* book) {
    for (int i = 0; i < BOOK_EDITS; ++i) set_dlg_item_text(dialog, first_id + i, Book_Field(book, edit_fields[i]));
}

void Title_Case_Book(BookRecord* book) {
    for (int field = 0; field < BOOK_FIELDS; ++field)
        if (field != PAGES_FIELD) Title_Case(Book_Field(book, field));
}

bool Check_Title(Window* dialog, int title_id, const BookRecord* book) {
    // Only the space counts as blank. An empty title skips the loop and is refused, while " A"
    // passes at its second character.
    for (const char* c = book->title; *c != '\0'; ++c) {
        if (*c != ' ') return true;
    }
    message_box(dialog, "You must enter a TITLE for this record", "Entry Error", MB_ICONSTOP);
    set_focus(get_dlg_item(dialog, title_id));
    edit_set_sel(dialog, title_id, 0, -1);
    return false;
}

bool Check_Page_Count(Window* dialog, int pages_id, BookRecord* book) {
    char text[MESSAGE_SIZE];
    // The text is both source and destination, so the result replaces it in the record; the page
    // box keeps what was typed. The message below prints what the call left there.
    switch (Normalise_Page_Count(book->pages, book->pages)) {
    case PAGES_OK:
        return true;
    case PAGES_ALPHABETIC:
        std::snprintf(text, sizeof text, "Your input for Page count [%s], contains non-alphanumeric characters",
                      book->pages);
        message_box(dialog, text, "Entry Error", MB_ICONSTOP);
        set_dlg_item_text(dialog, pages_id, "");
        set_focus(get_dlg_item(dialog, pages_id));
        return false;
    case PAGES_TOO_LARGE:
        message_box(dialog, "Page count must not exeed 9999 pages", "Page Amount Error", MB_ICONSTOP);
        return false;
    case PAGES_TOO_SMALL:
        message_box(dialog, "Page count must not be below 0 pages", "Page Amount Error", MB_ICONSTOP);
        return false;
    }
    // A result outside the four cases refuses the book without a message.
    return false;
}

SeekResult Seek_Highlighted_Book(Window* dialog, const char* first_failed, const char* next_failed) {
    const int16_t key = grid.column_field[0];
    if (rf_step(&catalogue, key, RF_FIRST) != RF_OK) {
        message_box(dialog, first_failed, MODIFY_ERROR_CAPTION, MB_ICONSTOP);
        end_dialog(dialog, BOOK_DIALOG_CANCELLED);
        return SEEK_DIALOG_ENDED;
    }
    // With top 20 and highlight 3 the position is 23: RF_FIRST lands on entry 0 and 23 RF_NEXT
    // steps reach entry 23. Position 0 takes no further step. The cost grows with the position.
    const int32_t position = grid.top + grid.highlight;
    for (int32_t i = 0; i < position; ++i) {
        if (rf_step(&catalogue, key, RF_NEXT) != RF_OK) {
            message_box(grid_window, next_failed, READ_ERROR_CAPTION, MB_ICONSTOP);
            return SEEK_NOT_REACHED;
        }
    }
    return SEEK_FOUND;
}

void End_Book_Change(Window* dialog, int16_t status, const char* failed, void (*on_success)()) {
    if (status != RF_OK) {
        message_box(dialog, failed, MODIFY_ERROR_CAPTION, MB_ICONSTOP);
        end_dialog(dialog, BOOK_DIALOG_CANCELLED);
        return;
    }
    // Runs before Refresh_Grid so that the repaint shows whatever state the callback changed.
    if (on_success != nullptr) on_success();
    Refresh_Grid();
    end_dialog(dialog, BOOK_DIALOG_DONE);
}

intptr_t Open_Highlighted_Book_Dialog(Window* owner, const HighlightedBookDialog& kind, DialogProc proc) {
    if (!Catalogue_Is_Open() || grid.count == 0) {
        message_box(owner, "You Must OPEN a DataBase First", kind.refusal_caption, MB_ICONSTOP);
        return 1;
    }
    return Run_Dialog(owner, kind.template_name, proc, 0, MB_ICONSTOP);
}

intptr_t Highlighted_Book_Dialog_Proc(const HighlightedBookDialog& kind, Window* dialog, uint32_t message,
                                      uintptr_t wparam, intptr_t lparam) {
    if (message == WM_INITDIALOG) {
        if (!show_book(kind, dialog)) return 0;
    } else if (message == WM_COMMAND && command_from_control(lparam)) {
        if (wparam == static_cast<uintptr_t>(kind.confirm_id)) {
            // A catalogue that can only be read still shows its books here; the change is refused.
            if (!Refuse_Read_Only(dialog)) kind.confirm(dialog);
            // The command counts as handled even when the change was refused. Nothing here ends
            // the dialog after a confirmation; that is left to the callback.
            return 1;
        }
        if (wparam == IDCANCEL) {
            end_dialog(dialog, BOOK_DIALOG_CANCELLED);
            Refresh_Grid();
            return 1;
        }
    }
    // Also reached by WM_INITDIALOG once the book is shown. The 2 is the length of book_pictures
    // and must change with it.
    return Dialog_Common_Handling(dialog, message, wparam, lparam, book_pictures, 2);
}
