/*
 * Plays the start-up sound and runs the About box, whose procedure paints two owner-drawn
 * pictures, closes on OK or Cancel and leaves the rest to Dialog_Common_Handling.
 */
#include "features/about.h"

#include "session/dialogs.h"
#include "session/pictures.h"

namespace {

constexpr const char* WELCOME_PICTURE = "WELCOME";
constexpr const char* BOOKS_PICTURE = "BOOKS";

}  // namespace

intptr_t Show_About(Window* owner) {
    play_sound_async(START_SOUND);
    return Run_Dialog(owner, ABOUT_TEMPLATE, BLD_MF_ABOUTDLGPROC);
}

intptr_t BLD_MF_ABOUTDLGPROC(Window* dialog, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    static const int icon_pictures[] = {IDC_ABOUT_ICON};
    // No return here: the common handling must see WM_INITDIALOG too.
    if (message == WM_INITDIALOG) dialog_shown = 1;
    if (message == WM_DRAWITEM) {
        const DrawItem* item = reinterpret_cast<const DrawItem*>(lparam);
        if (item->id == IDC_ABOUT_WELCOME || item->id == IDC_ABOUT_BOOKS) {
            // Changes of focus or selection alone need no repaint, but still count as handled.
            if (item->action & ODA_DRAWENTIRE) {
                Draw_Bitmap_Picture(item, item->id == IDC_ABOUT_WELCOME ? WELCOME_PICTURE : BOOKS_PICTURE, true);
            }
            return 1;
        }
    }
    if (message == WM_COMMAND && (wparam == IDOK || wparam == IDCANCEL)) {
        end_dialog(dialog, static_cast<intptr_t>(wparam));
        return 1;
    }
    return Dialog_Common_Handling(dialog, message, wparam, lparam, icon_pictures, 1);
}
