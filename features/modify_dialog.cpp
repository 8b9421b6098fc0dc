#include "features/modify_dialog.h"

#include "features/book_form.h"
#include "session/catalogue_file.h"

namespace {

const HighlightedBookDialog modify_dialog = {
    MODIFY_TEMPLATE,
    "MODIFY Error",
    "Error SEQ'ing FIRST in Modify_Procedure",
    "Error in Modify seeking NEXT",
    "Error Reading in Modify_Procedure",
    false,
    IDC_MODIFY_RECORD,
    Modify_Procedure,
};

}  // namespace

void Modify_Procedure(Window* dialog) {
    Read_Book_Edits(dialog, IDC_BOOK_TITLE, &current_book);
    Title_Case_Book(&current_book);
    // The page count is kept in the four-digit form that Add writes, which the page key's order and
    // the page statistics rely on.
    if (!Check_Page_Count(dialog, IDC_BOOK_PAGES, &current_book)) return;
    Point_Fields_At(&current_book);
    if (Seek_Highlighted_Book(dialog, modify_dialog.first_failed, modify_dialog.next_failed) != SEEK_FOUND) return;
    // After the seek, so that a book that cannot be reached (its boxes left empty) is reported as such.
    if (!Check_Title(dialog, IDC_BOOK_TITLE, &current_book)) return;
    End_Book_Change(dialog, rf_update(&catalogue, book_fields), "Error 825 Reading in Modify_Procedure");
}

intptr_t Open_Modify_Dialog(Window* owner) {
    return Open_Highlighted_Book_Dialog(owner, modify_dialog, BLD_MF_MODIFYDLGPROC);
}

intptr_t BLD_MF_MODIFYDLGPROC(Window* dialog, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    return Highlighted_Book_Dialog_Proc(modify_dialog, dialog, message, wparam, lparam);
}
