// What the Add, Modify and Delete dialogs share: their eight edit boxes, the page-count check, and
// the seek of the highlighted book.
//
// The edit boxes follow one another from a first id in the order title, first name, last name,
// publisher, subject, pages, location, comments; the record keeps the last name before the first.
#pragma once

#include <cstdint>

#include "books/book_record.h"
#include "platform/win/win.h"
#include "resources/ids.h"   // the edit boxes of the book dialogs

constexpr int BOOK_EDITS = 8;
static_assert(IDC_BOOK_COMMENTS - IDC_BOOK_TITLE + 1 == BOOK_EDITS && IDC_ADD_COMMENTS - IDC_ADD_TITLE + 1 == BOOK_EDITS);

// Limits each edit box to its field's longest text.
void Limit_Book_Edits(Window* dialog, int first_id);
// Copies each edit box into `book`, at most as much as its field holds.
void Read_Book_Edits(const Window* dialog, int first_id, BookRecord* book);
void Fill_Book_Edits(Window* dialog, int first_id, const BookRecord* book);
// Title_Case on every field of `book` but the page count.
void Title_Case_Book(BookRecord* book);

// Refuses a book whose title is empty or only blanks: the title is the key the grid sorts by and
// QuickSearch finds books by. The refusal has been shown (owned by `dialog`), and the title box
// `title_id` has the focus with its text selected, ready for the title to be typed.
bool Check_Title(Window* dialog, int title_id, const BookRecord* book);

// Checks the page text of `book` and rewrites it as four digits. A refusal has been shown (owned by
// `dialog`); a letter in the text also empties the page box `pages_id` and gives it the focus.
bool Check_Page_Count(Window* dialog, int pages_id, BookRecord* book);

// Makes the highlighted book (position top + highlight in the sort key's order) the engine's current
// record by stepping from the first entry. A failing first step is shown as `first_failed`
// ("MODIFY ERROR", owned by the dialog) and ends the dialog with 2; a failing next step is shown as
// `next_failed` ("READ ERROR!", owned by the grid window) and leaves the dialog open.
enum SeekResult { SEEK_FOUND, SEEK_DIALOG_ENDED, SEEK_NOT_REACHED };
SeekResult Seek_Highlighted_Book(Window* dialog, const char* first_failed, const char* next_failed);

// Modify and Delete: the same launch, the same showing of the highlighted book, and one action on it.
struct HighlightedBookDialog {
    const char* template_name;
    const char* refusal_caption;   // with no catalogue or no books
    const char* first_failed;      // the seek's two messages
    const char* next_failed;
    const char* read_failed;       // reading the book to show it
    bool read_only;                // the edit boxes take no typing (else they are limited)
    int confirm_id;                // the default button, and what it does
    void (*confirm)(Window* dialog);
};
intptr_t Open_Highlighted_Book_Dialog(Window* owner, const HighlightedBookDialog& kind, DialogProc proc);
// The dialog procedure of either: WM_INITDIALOG shows the book, the default button confirms, Cancel
// ends with 2 and repaints the grid; the rest goes to the common handling.
intptr_t Highlighted_Book_Dialog_Proc(const HighlightedBookDialog& kind, Window* dialog, uint32_t message,
                                      uintptr_t wparam, intptr_t lparam);

// Ends the confirmation of Modify or Delete with what its engine call gave: a failure is shown as
// `failed` (MODIFY_ERROR_CAPTION, owned by the dialog) and ends the dialog with 2; a success runs
// `on_success` (when given), repaints the grid and ends the dialog with 1.
void End_Book_Change(Window* dialog, int16_t status, const char* failed, void (*on_success)() = nullptr);

constexpr const char* MODIFY_ERROR_CAPTION = "MODIFY ERROR";
constexpr const char* READ_ERROR_CAPTION = "READ ERROR!";
constexpr intptr_t BOOK_DIALOG_DONE = 1;       // the dialog changed the catalogue
constexpr intptr_t BOOK_DIALOG_CANCELLED = 2;  // closed, or ended by a failure
