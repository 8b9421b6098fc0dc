/*
 * Asks in a dialog whether to leave the program and returns 1 for yes, 0 for no. The dialog
 * procedure leaves its answer in exit_confirmed, which Exit_Program reads once Run_Dialog has
 * returned.
 */
#include "shell/exit_dialog.h"

#include "shell/about.h"
#include "shell/dialogs.h"
#include "shell/dispatch.h"
#include "shell/help_commands.h"

uint8_t exit_confirmed = 0;

int Exit_Program(Window* owner) {
    // Cleared first, so that a dialog that ends without setting the flag counts as staying.
    exit_confirmed = 0;
    Run_Dialog(owner, EXIT_TEMPLATE, BLD_MF_EXITDLGPROC);
    return exit_confirmed;
}

intptr_t BLD_MF_EXITDLGPROC(Window* dialog, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    switch (message) {
    case WM_INITDIALOG:
        dialog_shown = 1;
        return 1;
    case WM_DRAWITEM: {
        const DrawItem* item = reinterpret_cast<const DrawItem*>(lparam);
        if (item->id == IDC_EXIT_PICTURE && (item->action & ODA_DRAWENTIRE)) Draw_Icon_Picture(item, ICON_PICTURE);
        return 1;
    }
    case WM_COMMAND:
        if (wparam == IDCANCEL) {
            exit_confirmed = 0;
            end_dialog(dialog, IDCANCEL);
            return 1;
        }
        if (wparam == IDC_EXIT) {
            // The quit ends this dialog and then the program.
            Help_Quit(dialog);
            post_quit_message(0);
            exit_confirmed = 1;
            return 1;
        }
        // Only commands that come from no control go on to the dispatcher.
        if (!command_from_control(lparam)) return Dispatch_Command(dialog, message, wparam, lparam);
        return 0;
    default:
        return 0;
    }
}
