#include "features/add_dialog.h"

#include <cstdio>

#include "features/book_form.h"
#include "session/catalogue_file.h"
#include "session/dialogs.h"
#include "session/grid.h"

namespace {

constexpr int add_pictures[] = {IDC_BOOK_PICTURE_LEFT, IDC_BOOK_PICTURE_RIGHT};
constexpr int MESSAGE_SIZE = 192;

// Asks before a second book with a title already stored: true to go on.
bool title_may_be_added(Window* dialog) {
    if (rf_find(&catalogue, KEY_TITLE, current_book.title, 'S', RF_FIND_EQUAL) != RF_OK) return true;
    char text[MESSAGE_SIZE];
    std::snprintf(text, sizeof text, "A record with the TITLE - %s, already exists, Add this record anyway?",
                  current_book.title);
    return message_box(dialog, text, "Duplicate Title", MB_ICONQUESTION | MB_YESNO) == IDYES;
}

// "ADD this Record": normalise, ask about a repeated title, check the pages, store.
void add_record(Window* dialog) {
    Read_Book_Edits(dialog, IDC_ADD_TITLE, &current_book);
    if (!Check_Title(dialog, IDC_ADD_TITLE, &current_book)) return;
    Title_Case_Book(&current_book);
    // A retry after a database error asks about the title again; the pages are four digits by then.
    for (;;) {
        if (!title_may_be_added(dialog)) return;
        Point_Fields_At(&current_book);
        if (!Check_Page_Count(dialog, IDC_ADD_PAGES, &current_book)) return;
        const int16_t status = rf_add(&catalogue, book_fields);
        if (status >= 0) break;
        if (Show_DataBase_Error(dialog, status) != IDRETRY) return;
    }
    ++grid.count;
    set_dlg_item_text(dialog, IDC_ADD_TITLE, "");
    set_dlg_item_text(dialog, IDC_ADD_PAGES, "");
    set_dlg_item_text(dialog, IDC_ADD_COMMENTS, "");
    set_focus(get_dlg_item(dialog, IDC_ADD_TITLE));
    Refresh_Grid();
}

// DONE: a typed title that was not stored is asked about first; true to close. No is the default
// answer, so that an Enter meant for the dialog does not throw the typing away.
bool may_close(Window* dialog) {
    get_dlg_item_text(dialog, IDC_ADD_TITLE, current_book.title, TITLE_SIZE);
    if (current_book.title[0] == '\0') return true;
    char text[MESSAGE_SIZE];
    std::snprintf(text, sizeof text,
                  "You have just Entered the title\r[%s],\rbut havn't saved it.\r RETURN to Main Screen anyway?",
                  current_book.title);
    return message_box(dialog, text, "Record not Saved", MB_ICONQUESTION | MB_YESNO | MB_DEFBUTTON2) == IDYES;
}

// The books added meanwhile get their scroll range, layout and rows.
void update_grid() {
    if (Window* main = Grid_Main_Window()) {
        set_scroll_range(main, SB_VERT, 0, grid.count > 0 ? grid.count - 1 : 0, false);
        set_scroll_pos(main, SB_VERT, grid.top, true);
    }
    if (grid_window != nullptr) {
        if (DeviceContext* dc = get_dc(grid_window)) {
            Measure_Grid_Font(dc);
            release_dc(grid_window, dc);
        }
    }
    Compute_Layout();
    Refresh_Grid();
}

}  // namespace

intptr_t Open_Add_Dialog(Window* owner) {
    if (!Catalogue_Is_Open()) {
        message_box(owner, "You Must OPEN or CREATE a DataBase First", "ADD Error", MB_ICONSTOP);
        return 1;
    }
    if (Refuse_Read_Only(owner)) return 1;
    Point_Fields_At(&current_book);
    return Run_Dialog(owner, ADD_TEMPLATE, BLD_MF_ADDDLGPROC, 0, MB_ICONSTOP);
}

intptr_t BLD_MF_ADDDLGPROC(Window* dialog, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    if (message == WM_INITDIALOG) {
        Limit_Book_Edits(dialog, IDC_ADD_TITLE);
        dialog_shown = 1;
    } else if (message == WM_COMMAND && command_from_control(lparam)) {
        if (wparam == IDC_ADD_RECORD) {
            const Cursor previous = set_cursor(CURSOR_WAIT);
            add_record(dialog);
            set_cursor(previous);
            return 1;
        }
        if (wparam == IDCANCEL) {
            if (!may_close(dialog)) return 1;
            update_grid();
            end_dialog(dialog, BOOK_DIALOG_CANCELLED);
            return 1;
        }
    }
    return Dialog_Common_Handling(dialog, message, wparam, lparam, add_pictures, 2);
}
