// The templates of File > Import... and File > Export...: IMPORT and EXPORT.
#include "resources/ids.h"
#include "resources/tables.h"

namespace {

// The Import dialog is no larger than the program's default main window, so that it fits a small
// screen: the file and its format on the left beside the mapping of the eight fields, then the
// preview, the progress with Import and Cancel, and the report with where to save it.
constexpr uint32_t MAP_LIST = CTL_VSCROLL;
constexpr int16_t MAP_X = 178, MAP_Y = 20, MAP_ROW = 13;

#define MAP_ROW_ITEMS(n, label)                                                                    \
    {static_cast<int16_t>(120 + (n)), ControlKind::RightText, label, 130, static_cast<int16_t>(MAP_Y + 2 + (n) * MAP_ROW), 46, 10, 0}, \
    {static_cast<int16_t>(IDC_IMPORT_MAP_FIRST + (n)), ControlKind::DropDownList, "", MAP_X,                                \
     static_cast<int16_t>(MAP_Y + (n) * MAP_ROW), 100, 90, MAP_LIST}

constexpr DialogItem import_items[] = {
    {101, ControlKind::Text, "&File to import:", 6, 6, 56, 10, 0},
    {IDC_IMPORT_NAME, ControlKind::Edit, "", 62, 4, 178, 13, CTL_AUTO_HSCROLL},
    {IDC_IMPORT_READ, ControlKind::DefaultPushButton, "&Read", 244, 3, 34, 14, 0},
    {102, ControlKind::Text, "Files in...", 6, 21, 33, 10, 0},
    {IDC_IMPORT_DIRECTORY, ControlKind::Text, "", 40, 21, 84, 10, CTL_PATH_ELLIPSIS},
    {IDC_IMPORT_LIST, ControlKind::ListBox, "", 6, 32, 118, 52, CTL_SORTED | CTL_NOTIFY | CTL_VSCROLL | CTL_BORDER},
    {IDC_IMPORT_FORMAT, ControlKind::Text, "Choose a file and press Read.", 6, 88, 118, 36, 0},
    MAP_ROW_ITEMS(0, "Title"),
    MAP_ROW_ITEMS(1, "Author Last"),
    MAP_ROW_ITEMS(2, "Author First"),
    MAP_ROW_ITEMS(3, "Publisher"),
    MAP_ROW_ITEMS(4, "Subject"),
    MAP_ROW_ITEMS(5, "Total Pages"),
    MAP_ROW_ITEMS(6, "Location"),
    MAP_ROW_ITEMS(7, "Comments"),
    {103, ControlKind::Text, "The first rows, as they will be stored:", 6, 126, 200, 10, 0},
    {IDC_IMPORT_PREVIEW, ControlKind::ListBox, "", 6, 136, 272, 34, CTL_VSCROLL | CTL_BORDER},
    {IDC_IMPORT_PROGRESS, ControlKind::ProgressBar, "", 6, 175, 198, 12, 0},
    {IDC_IMPORT_RUN, ControlKind::PushButton, "&Import", 210, 174, 32, 14, 0},
    {2, ControlKind::PushButton, "Cancel", 246, 174, 32, 14, 0},
    {IDC_IMPORT_REPORT, ControlKind::Edit, "", 6, 192, 198, 38, CTL_MULTILINE | CTL_READONLY | CTL_VSCROLL},
    {104, ControlKind::Text, "Save the report as:", 210, 192, 68, 10, 0},
    {IDC_IMPORT_REPORT_NAME, ControlKind::Edit, "import-report.txt", 210, 202, 68, 13, CTL_AUTO_HSCROLL},
    {IDC_IMPORT_SAVE, ControlKind::PushButton, "&Save Report", 210, 216, 68, 14, 0},
};
#undef MAP_ROW_ITEMS

constexpr DialogItem export_items[] = {
    {101, ControlKind::Text, "&File to write:", 6, 4, 100, 10, 0},
    {IDC_EXPORT_NAME, ControlKind::Edit, "", 6, 14, 150, 13, CTL_AUTO_HSCROLL},
    {102, ControlKind::Text, "F&ormat:", 6, 32, 40, 10, 0},
    {IDC_EXPORT_FORMAT, ControlKind::DropDownList, "", 48, 30, 108, 40, 0},
    {IDC_EXPORT_ORDER, ControlKind::Text, "", 6, 48, 150, 20, 0},
    {IDC_EXPORT_RUN, ControlKind::DefaultPushButton, "&Export", 164, 13, 34, 14, 0},
    {2, ControlKind::PushButton, "Cancel", 164, 30, 34, 14, 0},
};

constexpr DialogTemplate templates[] = {
    {"IMPORT", "Import Books", "", 0, 10, 0, 284, 234, DLG_BOX, import_items, table_size(import_items)},
    {"EXPORT", "Export Books", "", 0, 40, 30, 204, 72, DLG_BOX, export_items, table_size(export_items)},
};

}  // namespace

const DialogGroup transfer_dialogs = {templates, table_size(templates)};
