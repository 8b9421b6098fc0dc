#include "session/pictures.h"

#include <set>
#include <string>

#include "session/dialogs.h"
#include "session/program_windows.h"

namespace {

// A message box cannot open inside the paint that asked for a picture, and a picture that is
// missing now is missing at every repaint: each one is reported once, from the main window's queue.
struct PictureReport {
    int16_t number;
    std::string name;
};
std::set<std::string> reported_pictures;
PictureReport pending_report{0, ""};

void report_missing_picture(int16_t number, const char* name) {
    if (!reported_pictures.insert(name).second || pending_report.number != 0) return;
    pending_report = {number, name};
    if (!post_message(main_window, WM_PICTURE_REPORT, 0, 0)) Show_Picture_Report();
}

}  // namespace

void Pictures_Forget_Reports() {
    reported_pictures.clear();
    pending_report = {0, ""};
}

void Show_Picture_Report() {
    if (pending_report.number == 0) return;
    const PictureReport report = pending_report;
    pending_report = {0, ""};
    Report_Resource_Error(get_active_window(), report.number, report.name.c_str(), MB_ICONINFORMATION);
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
