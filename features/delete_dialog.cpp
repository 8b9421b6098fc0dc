/*
 * Removes the highlighted book from the open catalogue and then repairs the grid. One constant
 * description drives the shared highlighted-book code, which runs the dialog and its messages;
 * Delete_Procedure finds the record, deletes it and passes the grid repair on as a callback.
 */
#include "features/delete_dialog.h"

#include "features/book_form.h"
#include "session/catalogue_file.h"
#include "session/grid.h"

namespace {

const HighlightedBookDialog delete_dialog = {
    DELETE_TEMPLATE,
    "DELETE Error",
    "Error SEQ'ing FIRST in Delete_Procedure",
    "Error in Delete seeking NEXT",
    "Error Reading in Delete_Procedure",
    true,
    IDC_DELETE_RECORD,
    Delete_Procedure,
};

// One book fewer: the scroll range, `top` and the highlight follow.
void pull_grid_into_range() {
    --grid.count;
    Window* main = Grid_Main_Window();
    if (main != nullptr) {
        set_scroll_range(main, SB_VERT, 0, grid.count > 0 ? grid.count - 1 : 0, false);
        grid.client = get_client_rect(main);
    }
    // The order matters: top is settled before Compute_Layout, and the highlight is measured
    // against grid.last afterwards. With the last book gone count - 1 is -1, so the second test
    // lifts top back to 0.
    if (grid.top > grid.count - 1) grid.top = grid.count - 1;
    if (grid.top < 0) grid.top = 0;
    if (main != nullptr) set_scroll_pos(main, SB_VERT, grid.top, true);
    Compute_Layout();
    if (grid.highlight > grid.last - grid.top) grid.highlight = grid.last - grid.top;
    if (grid.highlight < 0) grid.highlight = 0;
}

}  // namespace

void Delete_Procedure(Window* dialog) {
    if (Seek_Highlighted_Book(dialog, delete_dialog.first_failed, delete_dialog.next_failed) != SEEK_FOUND) return;
    Point_Fields_At(&current_book);
    End_Book_Change(dialog, rf_delete(&catalogue, book_fields), "Error deleting in Delete_Procedure",
                    pull_grid_into_range);
}

intptr_t Open_Delete_Dialog(Window* owner) {
    return Open_Highlighted_Book_Dialog(owner, delete_dialog, BLD_MF_DELETEDLGPROC);
}

intptr_t BLD_MF_DELETEDLGPROC(Window* dialog, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    return Highlighted_Book_Dialog_Proc(delete_dialog, dialog, message, wparam, lparam);
}
