/*
 * Runs the About box and draws pictures into owner-drawn controls. Show_About starts a sound and
 * enters the modal dialog, whose procedure handles its two bitmaps and the closing buttons itself
 * and passes the rest, with the icon control's id, to Dialog_Common_Handling. A drawing function
 * that cannot load its picture fills pending_report, which Show_Picture_Report empties later.
 */
#include "shell/about.h"

#include <cstring>
#include <set>
#include <string>

#include "shell/dialogs.h"
#include "shell/frame.h"

namespace {

constexpr const char* WELCOME_PICTURE = "WELCOME";
constexpr const char* BOOKS_PICTURE = "BOOKS";

// A message box cannot open inside the paint that asked for a picture, and a picture that is
// missing now is missing at every repaint: each one is reported once, from the main window's queue.
struct PictureReport {
    // 0 marks the slot as empty.
    int16_t number;
    std::string name;
};
std::set<std::string> reported_pictures;
PictureReport pending_report{0, ""};

void report_missing_picture(int16_t number, const char* name) {
    if (!reported_pictures.insert(name).second || pending_report.number != 0) return;
    pending_report = {number, name};
    // With no message on its way nothing would collect the report, so it is shown at once.
    if (!post_message(main_window, WM_PICTURE_REPORT, 0, 0)) Show_Picture_Report();
}

}  // namespace

void Show_Picture_Report() {
    if (pending_report.number == 0) return;
    // Copied and cleared before the box opens: a message box dispatches messages while it is up,
    // and a repaint then may need the slot.
    const PictureReport report = pending_report;
    pending_report = {0, ""};
    Report_Resource_Error(get_active_window(), report.number, report.name.c_str(), MB_ICONINFORMATION);
}

intptr_t Show_About(Window* owner) {
    play_sound_async(START_SOUND);
    return Run_Dialog(owner, ABOUT_TEMPLATE, BLD_MF_ABOUTDLGPROC);
}

intptr_t BLD_MF_ABOUTDLGPROC(Window* dialog, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    static const int icon_pictures[] = {IDC_ABOUT_ICON};
    // No return here, so the common handling still gets WM_INITDIALOG.
    if (message == WM_INITDIALOG) dialog_shown = 1;
    if (message == WM_DRAWITEM) {
        const DrawItem* item = reinterpret_cast<const DrawItem*>(lparam);
        if (item->id == IDC_ABOUT_WELCOME || item->id == IDC_ABOUT_BOOKS) {
            // Focus and selection changes are claimed without redrawing.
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

int Draw_Icon_Picture(const DrawItem* item, const char* name) {
    Icon* icon = load_icon(name);
    if (icon == nullptr) {
        report_missing_picture(STR_CANNOT_LOAD_ICON, name);
        return 0;
    }
    set_map_mode(item->dc, MM_TEXT);
    draw_icon(item->dc, 0, 0, icon);
    delete_icon(icon);
    return 1;
}

int Draw_Bitmap_Picture(const DrawItem* item, const char* name, bool stretch) {
    // Tested before loading, so a missing bitmap is not recorded as reported on such a device.
    if (!(get_device_caps(item->dc, RASTERCAPS) & RC_BITBLT)) return 0;
    Bitmap* bitmap = load_bitmap(name);
    if (bitmap == nullptr) {
        report_missing_picture(STR_CANNOT_LOAD_BITMAP, name);
        return 0;
    }
    if (stretch) {
        stretch_bitmap(item->dc, item->rect, bitmap);
    } else {
        draw_bitmap(item->dc, item->rect.left, item->rect.top, bitmap);
    }
    delete_bitmap(bitmap);
    return 1;
}
