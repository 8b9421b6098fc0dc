#include "features/catalogue_new.h"

#include <cstdio>
#include <cstring>

#include "books/book_record.h"
#include "platform/dos/dos.h"
#include "session/catalogue_file.h"
#include "session/dialogs.h"
#include "session/grid.h"

char new_dialog_text[CATALOGUE_NAME_SIZE];

namespace {

char pending_name[CATALOGUE_NAME_SIZE];

// The grid of a catalogue with no books (or of none): counts and scroll positions at zero.
void show_empty_grid() {
    Grid_Forget_Read_Errors();
    grid.count = 0;
    grid.top = 0;
    grid.highlight = 0;
    grid.left_column = 0;
    Grid_Home_Scroll_Bars();
    Refresh_Grid();
}

}  // namespace

intptr_t New_Catalogue(Window* owner) {
    new_dialog_text[0] = '\0';
    return Run_Dialog(owner, NEW_TEMPLATE, BLD_MF_NEWDLGPROC);
}

int Check_New_Name(Window* owner, char* destination, const char* name, bool* replace) {
    *replace = false;
    if (name[0] == '\0') return 0;
    if (std::strpbrk(name, "*?") != nullptr) {
        message_box(owner, "Wildcards not allowed.", nullptr, MB_ICONEXCLAMATION);
        return 0;
    }
    if (dos_exists(Disk_Name(name).text)) {
        char text[CATALOGUE_NAME_SIZE + 80];
        std::snprintf(text, sizeof text, "Replace existing %s?\rAll data in file to be replaced will be lost!", name);
        // Cancel is the default: Enter alone must not wipe a catalogue.
        if (message_box(owner, text, "EditFile", MB_ICONERROR | MB_OKCANCEL | MB_DEFBUTTON2) != IDOK) return 0;
        *replace = true;
    }
    Copy_Bounded(destination, CATALOGUE_NAME_SIZE, name);
    return 1;
}

void Create_Catalogue(Window* owner, const char* name, bool replace) {
    // A catalogue that would not close stays open and nothing is deleted or created.
    if (!Close_Before_Reuse(owner)) return;
    std::memset(&current_book, 0, sizeof current_book);
    // Only now that nothing of it is open in the engine may the old file go.
    if (replace) dos_delete(Disk_Name(name).text);

    for (;;) {
        const int16_t status = rf_create(&catalogue, Disk_Name(name).text, catalogue_work, CATALOGUE_WORK_SIZE);
        if (status >= 0) break;
        if (Show_DataBase_Error(owner, status) == IDRETRY) continue;
        if (Catalogue_Is_Open() && Reopen_Previous_Catalogue() != RF_OK) {
            // The previous catalogue is gone as well: none is open, and the grid says so.
            Forget_Catalogue();
            show_empty_grid();
        }
        return;
    }
    Remember_Catalogue(name);
    catalogue_access = CATALOGUE_WRITABLE;   // made here, so its file and folder can be written
    show_empty_grid();
}

intptr_t BLD_MF_NEWDLGPROC(Window* dialog, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    switch (message) {
    case WM_INITDIALOG:
        if (Catalogue_Is_Open()) Copy_Bounded(new_dialog_text, sizeof new_dialog_text, current_file);
        dialog_shown = 1;
        edit_limit_text(dialog, IDC_NEW_NAME, CATALOGUE_NAME_SIZE - 1);
        set_dlg_item_text(dialog, IDC_NEW_NAME, new_dialog_text);
        edit_set_sel(dialog, IDC_NEW_NAME, 0, -1);
        set_focus(get_dlg_item(dialog, IDC_NEW_NAME));
        return 0;
    case WM_COMMAND:
        if (wparam == IDCANCEL) {
            end_dialog(dialog, IDCANCEL);
            return 1;
        }
        if (wparam == IDC_NEW_CREATE) {
            get_dlg_item_text(dialog, IDC_NEW_NAME, new_dialog_text, sizeof new_dialog_text);
            bool replace = false;
            if (Check_New_Name(dialog, pending_name, new_dialog_text, &replace)) {
                Create_Catalogue(dialog, pending_name, replace);
            }
            end_dialog(dialog, 1);
            return 1;
        }
        break;
    default:
        break;
    }
    // The picture control draws nothing.
    return Dialog_Common_Handling(dialog, message, wparam, lparam);
}
