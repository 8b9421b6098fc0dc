/*
 * Shows the highlighted book in read-only boxes and deletes it when the delete button is pressed.
 * The button seeks the highlighted book again, removes it, shrinks the grid's figures and redraws
 * the grid before the dialog ends. Showing and deleting share current_book, book_fields and the
 * catalogue's position, so the fields are pointed at current_book before each read or delete.
 */
#include "catalogue/delete_dialog.h"

#include "catalogue/book_form.h"
#include "catalogue/modify_dialog.h"
#include "shell/catalogue_file.h"
#include "shell/dialogs.h"
#include "shell/grid.h"

namespace {

constexpr int book_pictures[] = {116, 123};
constexpr const char* FIRST_FAILED = "Error SEQ'ing FIRST in Delete_Procedure";
constexpr const char* NEXT_FAILED = "Error in Delete seeking NEXT";

// WM_INITDIALOG: the highlighted book into the edit boxes, which never take typing. False when the
// dialog has been ended or the book was not reached (the boxes stay empty).
bool show_book(Window* dialog) {
    dialog_shown = 1;
    // The boxes' ids must run on without a gap from IDC_BOOK_TITLE, because they are reached by
    // adding i.
    for (int i = 0; i < BOOK_EDITS; ++i) edit_set_read_only(dialog, IDC_BOOK_TITLE + i, true);
    Point_Fields_At(&current_book);
    if (Seek_Highlighted_Book(dialog, FIRST_FAILED, NEXT_FAILED) != SEEK_FOUND) return false;
    if (rf_read(&catalogue, book_fields) != RF_OK) {
        message_box(dialog, "Error Reading in Delete_Procedure", MODIFY_ERROR_CAPTION, MB_ICONSTOP);
        end_dialog(dialog, BOOK_DIALOG_CANCELLED);
        return false;
    }
    Fill_Book_Edits(dialog, IDC_BOOK_TITLE, &current_book);
    return true;
}

// One book fewer: the scroll range, `top` and the highlight follow.
void pull_grid_into_range() {
    --grid.count;
    Window* main = Grid_Main_Window();
    if (main != nullptr) {
        set_scroll_range(main, SB_VERT, 0, grid.count > 0 ? grid.count - 1 : 0, false);
        grid.client = get_client_rect(main);
    }
    // With 10 books and top at 9, count is now 9 and top falls to 8. When the only book goes, this
    // gives -1 and the next line makes it 0.
    if (grid.top > grid.count - 1) grid.top = grid.count - 1;
    if (grid.top < 0) grid.top = 0;
    if (main != nullptr) set_scroll_pos(main, SB_VERT, grid.top, true);
    Compute_Layout();
    // The highlight is a row counted from top, not a book's index, so its upper limit is last -
    // top.
    if (grid.highlight > grid.last - grid.top) grid.highlight = grid.last - grid.top;
    if (grid.highlight < 0) grid.highlight = 0;
}

}  // namespace

void Delete_Procedure(Window* dialog) {
    if (Seek_Highlighted_Book(dialog, FIRST_FAILED, NEXT_FAILED) != SEEK_FOUND) return;
    Point_Fields_At(&current_book);
    if (rf_delete(&catalogue, book_fields) != RF_OK) {
        message_box(dialog, "Error deleting in Delete_Procedure", MODIFY_ERROR_CAPTION, MB_ICONSTOP);
        end_dialog(dialog, BOOK_DIALOG_CANCELLED);
        return;
    }
    // The count is lowered by hand, so this may run only after rf_delete has succeeded.
    pull_grid_into_range();
    Refresh_Grid();
    end_dialog(dialog, BOOK_DIALOG_DONE);
}

intptr_t Open_Delete_Dialog(Window* owner) {
    if (!Catalogue_Is_Open() || grid.count == 0) {
        message_box(owner, "You Must OPEN a DataBase First", "DELETE Error", MB_ICONSTOP);
        return 1;
    }
    return Run_Dialog(owner, DELETE_TEMPLATE, BLD_MF_DELETEDLGPROC, 0, MB_ICONSTOP);
}

intptr_t BLD_MF_DELETEDLGPROC(Window* dialog, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    if (message == WM_INITDIALOG) {
        if (!show_book(dialog)) return 0;
    } else if (message == WM_COMMAND && command_from_control(lparam)) {
        if (wparam == IDC_DELETE_RECORD) {
            Delete_Procedure(dialog);
            return 1;
        }
        if (wparam == IDCANCEL) {
            end_dialog(dialog, BOOK_DIALOG_CANCELLED);
            Refresh_Grid();
            return 1;
        }
    }
    // A successful WM_INITDIALOG comes here too, after its boxes are filled.
    return Dialog_Common_Handling(dialog, message, wparam, lparam, book_pictures, 2);
}
