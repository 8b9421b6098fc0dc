#include "catalogue/modify_dialog.h"

#include "catalogue/book_form.h"
#include "shell/catalogue_file.h"
#include "shell/dialogs.h"
#include "shell/grid.h"

namespace {

constexpr int book_pictures[] = {116, 123};
constexpr const char* FIRST_FAILED = "Error SEQ'ing FIRST in Modify_Procedure";
constexpr const char* NEXT_FAILED = "Error in Modify seeking NEXT";

// WM_INITDIALOG: the highlighted book into the edit boxes. False when the dialog has been ended or
// the book was not reached (the boxes stay empty).
bool show_book(Window* dialog) {
    dialog_shown = 1;
    Limit_Book_Edits(dialog, IDC_BOOK_TITLE);
    Point_Fields_At(&current_book);
    if (Seek_Highlighted_Book(dialog, FIRST_FAILED, NEXT_FAILED) != SEEK_FOUND) return false;
    if (rf_read(&catalogue, book_fields) != RF_OK) {
        message_box(dialog, "Error Reading in Modify_Procedure", MODIFY_ERROR_CAPTION, MB_ICONSTOP);
        end_dialog(dialog, BOOK_DIALOG_CANCELLED);
        return false;
    }
    Fill_Book_Edits(dialog, IDC_BOOK_TITLE, &current_book);
    return true;
}

}  // namespace

void Modify_Procedure(Window* dialog) {
    Read_Book_Edits(dialog, IDC_BOOK_TITLE, &current_book);
    Title_Case_Book(&current_book);
    // The page count is kept in the four-digit form that Add writes, which the page key's order and
    // the page statistics rely on.
    if (!Check_Page_Count(dialog, IDC_BOOK_PAGES, &current_book)) return;
    Point_Fields_At(&current_book);
    if (Seek_Highlighted_Book(dialog, FIRST_FAILED, NEXT_FAILED) != SEEK_FOUND) return;
    if (rf_update(&catalogue, book_fields) != RF_OK) {
        message_box(dialog, "Error 825 Reading in Modify_Procedure", MODIFY_ERROR_CAPTION, MB_ICONSTOP);
        end_dialog(dialog, BOOK_DIALOG_CANCELLED);
        return;
    }
    Refresh_Grid();
    end_dialog(dialog, BOOK_DIALOG_DONE);
}

intptr_t Open_Modify_Dialog(Window* owner) {
    if (!Catalogue_Is_Open() || grid.count == 0) {
        message_box(owner, "You Must OPEN a DataBase First", "MODIFY Error", MB_ICONSTOP);
        return 1;
    }
    return Run_Dialog(owner, MODIFY_TEMPLATE, BLD_MF_MODIFYDLGPROC, 0, MB_ICONSTOP);
}

intptr_t BLD_MF_MODIFYDLGPROC(Window* dialog, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    if (message == WM_INITDIALOG) {
        if (!show_book(dialog)) return 0;
    } else if (message == WM_COMMAND && command_from_control(lparam)) {
        if (wparam == IDC_MODIFY_RECORD) {
            Modify_Procedure(dialog);
            return 1;
        }
        if (wparam == IDCANCEL) {
            end_dialog(dialog, BOOK_DIALOG_CANCELLED);
            Refresh_Grid();
            return 1;
        }
    }
    return Dialog_Common_Handling(dialog, message, wparam, lparam, book_pictures, 2);
}
