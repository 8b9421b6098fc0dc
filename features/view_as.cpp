/*
 * Lets the user pick, by label, the field each grid column shows. On opening, the lists are filled
 * from grid_view_labels and set to the grid's present fields. Set looks the chosen texts up in the
 * same table and writes the matches into the grid, Default restores the standard arrangement, and
 * both then refresh the grid; Cancel leaves it alone.
 */
#include "features/view_as.h"

#include <cstring>

#include "session/dialogs.h"
#include "session/grid.h"
#include "session/grid_internal.h"

namespace {

// Compares as the labels are written: ASCII letters without regard to case.
bool same_label(const char* a, const char* b) {
    for (;; ++a, ++b) {
        // The end test comes after the inequality test, so one label being the start of the other
        // is no match: "Page" against "Pages" fails at NUL against 'S'.
        char x = *a, y = *b;
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
        if (x != y) return false;
        if (x == '\0') return true;
    }
}

void fill_lists(Window* dialog) {
    for (int i = 0; i < GRID_COLUMNS; ++i) {
        const int id = IDC_VIEW_FIRST_LIST + i;
        combo_reset_content(dialog, id);
        for (const GridViewEntry& entry : grid_view_labels) combo_add_string(dialog, id, entry.label);
        // The entry of the field the position shows: its title may be another path's wording for
        // it (a statistics GO TO titles the page count "Pages").
        for (int k = 0; k < GRID_COLUMNS; ++k) {
            // k is both table index and list position, so the lists must keep the order in which
            // the entries were added. A field without a label leaves its list unselected.
            if (grid_view_labels[k].field == grid.column_field[i]) {
                combo_set_cur_sel(dialog, id, k);
                break;
            }
        }
    }
}

void set_view(Window* dialog) {
    for (int i = 0; i < GRID_COLUMNS; ++i) {
        char text[GRID_TITLE_SIZE + 1];
        get_dlg_item_text(dialog, IDC_VIEW_FIRST_LIST + i, text, sizeof text);
        for (const GridViewEntry& entry : grid_view_labels) {
            // A text that matches no label leaves that column as it was.
            if (same_label(text, entry.label)) {
                Grid_Set_Column(i, entry);
                break;
            }
        }
    }
}

void finish(Window* dialog, void (*change)(Window*)) {
    const Cursor old_cursor = set_cursor(CURSOR_WAIT);
    // The change runs before end_dialog because set_view still reads the dialog's controls.
    change(dialog);
    end_dialog(dialog, 1);
    set_cursor(old_cursor);
    Refresh_Grid();
}

}  // namespace

intptr_t View_As(Window* owner) { return Run_Dialog(owner, VIEW_AS_TEMPLATE, BLD_MF_VIEW_ASDLGPROC); }

intptr_t BLD_MF_VIEW_ASDLGPROC(Window* dialog, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    switch (message) {
    case WM_INITDIALOG:
        dialog_shown = 1;
        fill_lists(dialog);
        return 1;
    case WM_COMMAND:
        if (wparam == IDC_VIEW_SET) {
            finish(dialog, set_view);
            return 1;
        }
        if (wparam == IDC_VIEW_DEFAULT) {
            finish(dialog, [](Window*) { Grid_Set_Default_View(); });
            return 1;
        }
        if (wparam == IDCANCEL) {
            end_dialog(dialog, IDCANCEL);
            return 1;
        }
        break;
    default:
        break;
    }
    static const int icon_pictures[] = {IDC_VIEW_PICTURE_LEFT, IDC_VIEW_PICTURE_RIGHT};
    return Dialog_Common_Handling(dialog, message, wparam, lparam, icon_pictures, 2);
}
