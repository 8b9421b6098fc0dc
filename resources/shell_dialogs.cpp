// The templates of the shell's dialogs: NEW, OPEN, EXIT, VIEW_AS and ABOUT.
#include "resources/ids.h"
#include "resources/tables.h"
#include "shelflog_version.h"

namespace {

// Each row gives id, kind, text, x, y, width, height and style, with positions counted from the
// dialog's own corner. Id 2 is the standard Windows number for Cancel. The frame (105) is drawn
// around the note (102): it spans 6 to 178 across and 60 to 105 down, while the note spans 12 to
// 178 and 66 to 101. Moving or enlarging one of them means adjusting the other.
constexpr DialogItem new_items[] = {
    {IDC_NEW_NAME, ControlKind::Edit, "Database.db", 4, 24, 86, 13, CTL_AUTO_HSCROLL},
    {IDC_NEW_CREATE, ControlKind::DefaultPushButton, "Create", 102, 10, 30, 14, 0},
    {2, ControlKind::PushButton, "Cancel", 102, 31, 30, 14, 0},
    {101, ControlKind::Text, "FileName:", 6, 8, 64, 12, 0},
    {102, ControlKind::Text,
     "Generally only one DataBase is required. This function was included for those who need "
     "multiple databases or for those who whish to start over without deleting all records.",
     12, 66, 166, 35, 0},
    {105, ControlKind::Frame, "", 6, 60, 172, 45, 0},
    {IDC_NEW_PICTURE, ControlKind::PictureButton, "", 149, 19, 16, 16, 0},
    {109, ControlKind::Text, "eg.. [FILENAME].db, extender  (.db) is recommended.", 8, 48, 171, 11, 0},
};

// The left column is stacked without overlap: label from 3 to 14, name box from 14 to 27,
// directory line from 31 to 42, list from 44 to 125, in a dialog 128 high. A taller row pushes the
// ones below it, and the list has only 3 units left at the bottom.
constexpr DialogItem open_items[] = {
    {IDC_OPEN_LOAD, ControlKind::DefaultPushButton, "Load", 87, 53, 30, 14, 0},
    {2, ControlKind::PushButton, "Cancel", 87, 72, 30, 14, 0},
    {101, ControlKind::Text, "Filename:", 10, 3, 67, 11, 0},
    {IDC_OPEN_PICTURE, ControlKind::PictureButton, "", 93, 8, 16, 16, CTL_DISABLED},
    {IDC_OPEN_LIST, ControlKind::ListBox, "", 5, 44, 74, 81, CTL_SORTED | CTL_NOTIFY},
    // The name box scrolls, so that it takes a whole path; the directory shows its end when long.
    {IDC_OPEN_NAME, ControlKind::Edit, "", 5, 14, 74, 13, CTL_AUTO_HSCROLL},
    {IDC_OPEN_DIRECTORY, ControlKind::Text, "", 39, 31, 79, 11, CTL_PATH_ELLIPSIS},  // the current directory
    {104, ControlKind::Text, "Files in...", 5, 31, 33, 11, 0},
};

// The order of rows is separate from the layout: Cancel comes first here, yet EXIT stands to its
// left, from 17 to 47 against 57 to 87. Swapping rows changes the order of the controls, not their
// places.
constexpr DialogItem exit_items[] = {
    {2, ControlKind::PushButton, "Cancel", 57, 22, 30, 14, 0},
    {IDC_EXIT, ControlKind::DefaultPushButton, "EXIT", 17, 22, 30, 14, 0},
    {100, ControlKind::Text, "Exit VORANTE Software's SHELFLog?", 7, 9, 124, 9, 0},
    {IDC_EXIT_PICTURE, ControlKind::PictureButton, "", 98, 21, 16, 16, 0},
};

// One drop-down per column position, left to right; the height includes the dropped list.
constexpr int16_t VIEW_LIST_Y = 5, VIEW_LIST_CX = 38, VIEW_LIST_CY = 54;

// The seven lists have consecutive ids and stand 40 units apart, so list i is at x = 3 + 40 * i:
// the fifth, i = 4, is at 163. With a width of 38 that leaves gaps of 2. Their dropped height ends
// at 5 + 54 = 59, just above the frame at 63. The help text is one passage split over two
// controls: 128 ends with "most " and 129 goes on with "pages?", so a change of wording has to
// keep both halves fitting together.
constexpr DialogItem view_as_items[] = {
    {IDC_VIEW_FIRST_LIST + 0, ControlKind::DropDownList, "", 3, VIEW_LIST_Y, VIEW_LIST_CX, VIEW_LIST_CY, 0},
    {IDC_VIEW_FIRST_LIST + 1, ControlKind::DropDownList, "", 43, VIEW_LIST_Y, VIEW_LIST_CX, VIEW_LIST_CY, 0},
    {IDC_VIEW_FIRST_LIST + 2, ControlKind::DropDownList, "", 83, VIEW_LIST_Y, VIEW_LIST_CX, VIEW_LIST_CY, 0},
    {IDC_VIEW_FIRST_LIST + 3, ControlKind::DropDownList, "", 123, VIEW_LIST_Y, VIEW_LIST_CX, VIEW_LIST_CY, 0},
    {IDC_VIEW_FIRST_LIST + 4, ControlKind::DropDownList, "", 163, VIEW_LIST_Y, VIEW_LIST_CX, VIEW_LIST_CY, 0},
    {IDC_VIEW_FIRST_LIST + 5, ControlKind::DropDownList, "", 203, VIEW_LIST_Y, VIEW_LIST_CX, VIEW_LIST_CY, 0},
    {IDC_VIEW_FIRST_LIST + 6, ControlKind::DropDownList, "", 243, VIEW_LIST_Y, VIEW_LIST_CX, VIEW_LIST_CY, 0},
    {IDC_VIEW_SET, ControlKind::DefaultPushButton, "SET VIEW", 58, 116, 42, 14, 0},
    {IDC_VIEW_DEFAULT, ControlKind::PushButton, "Default", 119, 116, 42, 14, 0},
    {2, ControlKind::PushButton, "Cancel", 181, 116, 42, 14, 0},
    {130, ControlKind::Frame, "", 30, 63, 228, 46, 0},
    {IDC_VIEW_PICTURE_LEFT, ControlKind::PictureButton, "", 6, 77, 16, 16, 0},
    {IDC_VIEW_PICTURE_RIGHT, ControlKind::PictureButton, "", 265, 76, 16, 16, 0},
    {128, ControlKind::Text,
     "Change the Column Order by selecting the Field Label from the drop down. Remember, the Rows "
     "will be sorted by the left column selection. eg... You want to know the which book has the "
     "most ",
     33, 65, 220, 25, 0},
    {129, ControlKind::Text,
     "pages? Select [PAGES] for the left column and the database will be displayed as smallest "
     "book on top and biggest book on the bottom.",
     33, 89, 220, 17, 0},
};

// The texts' sizes and the button's caption are this program's own: wide enough for their text.
constexpr DialogItem about_items[] = {
    {100, ControlKind::Text, "SHELFLog", 92, 46, 40, 8, 0},
    {101, ControlKind::Text, "Version " SHELFLOG_VERSION, 90, 55, 44, 8, 0},
    {108, ControlKind::Text, "VORANTE Software's", 75, 38, 72, 8, 0},
    {1, ControlKind::DefaultPushButton, "OK", 26, 111, 98, 12, 0},
    {IDC_ABOUT_ICON, ControlKind::PictureButton, "", 35, 46, 16, 16, CTL_DISABLED},
    {IDC_ABOUT_WELCOME, ControlKind::PictureButton, "", 43, 7, 64, 28, 0},
    {IDC_ABOUT_BOOKS, ControlKind::PictureButton, "", 28, 132, 100, 87, 0},
};

// Each row gives name, caption, font and points, then x, y, width, height, style and the item
// table with its length. An empty font with 0 points means that the template names none. The size
// has to enclose the items: in ABOUT the lowest picture ends at 132 + 87 = 219, within the height
// of 224. Item table and length must name the same array, or the count would not fit the pointer.
constexpr DialogTemplate templates[] = {
    {"NEW", "New Database", "", 0, 26, 30, 186, 117, DLG_BOX, new_items, table_size(new_items)},
    {"OPEN", "Open DataBase", "", 0, 92, 22, 128, 128, DLG_BOX, open_items, table_size(open_items)},
    {"EXIT", "Exit SHELFLog", "", 0, 78, 57, 138, 44, DLG_BOX, exit_items, table_size(exit_items)},
    {"VIEW_AS", "View SHELFLog As...", "", 0, 11, 0, 290, 140, DLG_BOX, view_as_items,
     table_size(view_as_items)},
    {"ABOUT", "About VORANTE Software's SHELFLog", "", 0, 80, 0, 152, 224, DLG_BOX, about_items,
     table_size(about_items)},
};

}  // namespace

// Stands outside the unnamed namespace because other files link to it; the extern declaration in
// tables.h gives this const object external linkage. The count travels with the pointer, since a
// pointer no longer carries the array's length.
const DialogGroup shell_dialogs = {templates, table_size(templates)};
