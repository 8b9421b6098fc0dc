/*
 * Asks whether to leave the program and, on the EXIT button, closes an open catalogue before
 * posting the quit. The answer reaches the caller through exit_confirmed, not through the dialog's
 * result.
 */
#include "features/exit_dialog.h"

#include "features/about.h"
#include "session/dialogs.h"
#include "features/help_commands.h"
#include "session/catalogue_file.h"

uint8_t exit_confirmed = 0;

int Exit_Program(Window* owner) {
    // Cleared before the dialog runs, so a yes from an earlier call cannot be returned again.
    exit_confirmed = 0;
    Run_Dialog(owner, EXIT_TEMPLATE, BLD_MF_EXITDLGPROC);
    return exit_confirmed;
}

intptr_t BLD_MF_EXITDLGPROC(Window* dialog, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    static const int icon_pictures[] = {IDC_EXIT_PICTURE};
    if (message == WM_INITDIALOG) dialog_shown = 1;
    if (message == WM_COMMAND && wparam == IDCANCEL) {
        exit_confirmed = 0;
        end_dialog(dialog, IDCANCEL);
        return 1;
    }
    if (message == WM_COMMAND && wparam == IDC_EXIT) {
        // The quit ends this dialog and then the program.
        if (Catalogue_Is_Open()) Close_Catalogue(dialog);
        Help_Quit(dialog);
        post_quit_message(0);
        exit_confirmed = 1;
        return 1;
    }
    return Dialog_Common_Handling(dialog, message, wparam, lparam, icon_pictures, 1);
}
