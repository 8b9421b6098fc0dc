// The templates of the catalogue's own dialogs: the Controls bar, the five field statistics and
// the page statistics.
#include "resources/ids.h"
#include "resources/tables.h"

namespace {

// The bar's style is made a borderless child of the main window when the bar is created.
constexpr DialogItem controls_items[] = {
    {IDC_BAR_SEARCH, ControlKind::Edit, "", 204, 0, 101, 12, CTL_KEEP_SELECTION},
    {IDC_BAR_DELETE, ControlKind::PushButton, "Delete", 147, 0, 26, 12, 0},
    {IDC_BAR_MODIFY, ControlKind::PushButton, "Modify", 121, 0, 26, 12, 0},
    {105, ControlKind::Text, "Search...", 174, 2, 30, 10, 0},
    {IDC_BAR_ADD, ControlKind::PushButton, "Add", 95, 0, 26, 12, 0},
    {108, ControlKind::Text, "Record :", 2, 2, 28, 9, 0},
    {110, ControlKind::Text, "of..", 58, 2, 10, 8, 0},
};

// Shared by the five statistics lists, so a change reaches them all. With sorting on, a row's
// index follows its text and not the order in which rows were added.
constexpr uint32_t STATS_LIST = CTL_SORTED | CTL_VSCROLL | CTL_BORDER | CTL_NOTIFY;

// The narrow statistics dialogs (last name, first name, publisher) and the wide ones (subject,
// location) differ in the list's width and the places of "Done" and the picture.
#define STATS_ITEMS(list_cx, done_x, picture_x, picture_y, heading)                        \
    {                                                                                       \
        {IDC_STATS_LIST, ControlKind::ListBox, "", 6, 11, list_cx, 193, STATS_LIST},                 \
        {IDC_STATS_GOTO, ControlKind::DefaultPushButton, "GO TO", 6, 209, 30, 14, 0},               \
        {2, ControlKind::PushButton, "Done", done_x, 209, 30, 14, 0},                      \
        {IDC_STATS_PICTURE, ControlKind::PictureButton, "", picture_x, picture_y, 16, 16, 0},            \
        {IDC_STATS_HEADING, ControlKind::Text, heading, 8, 1, 62, 9, 0},                                 \
    }

// The macro supplies the outer braces. The list runs from 6 to 6 + 97 = 103 in a box 109 wide,
// leaving 6 on both sides, and "Done" ends at 73 + 30 = 103, flush with it.
constexpr DialogItem last_items[] = STATS_ITEMS(97, 73, 46, 208, "Total - Last Name");
// Differs from last_items in the heading alone; the control ids are the same in all five, so the
// template's name tells them apart.
constexpr DialogItem first_items[] = STATS_ITEMS(97, 73, 46, 208, "Total - First Name");
constexpr DialogItem publisher_items[] = STATS_ITEMS(97, 73, 46, 208, "Total - Publisher");
// The wide form: the list ends at 6 + 130 = 136 in a box of 142, and the picture sits 2 units
// higher than in the narrow ones.
constexpr DialogItem subject_items[] = STATS_ITEMS(130, 105, 64, 206, "Total - Subject");
constexpr DialogItem location_items[] = STATS_ITEMS(130, 105, 64, 206, "Total - Location");
#undef STATS_ITEMS

// The three labels end at the same edge, 23 + 61 = 2 + 82 = 41 + 43 = 84, and no item here holds
// the figures themselves. Control ids count within one template only: 101 is a picture here and
// the "Title:" label in the book dialogs. Id 1 is Windows' IDOK.
constexpr DialogItem page_stats_items[] = {
    {1, ControlKind::DefaultPushButton, "OK", 52, 70, 30, 14, 0},
    {IDC_PAGE_STATS_PICTURE_RIGHT, ControlKind::PictureButton, "", 100, 69, 16, 16, 0},
    {IDC_PAGE_STATS_PICTURE_LEFT, ControlKind::PictureButton, "", 19, 69, 16, 16, 0},
    {102, ControlKind::Text, "Total Page Count :", 23, 2, 61, 10, 0},
    {103, ControlKind::Text, "Average Page per Book :", 2, 14, 82, 10, 0},
    {104, ControlKind::Text, "Total Words:", 41, 26, 43, 10, 0},
    {105, ControlKind::Text,
     "The Total Word Count is tallied using a Words per Page Average defined by The Library of "
     "Congress.",
     6, 37, 117, 27, 0},
};

// The publisher, subject and location names also begin with AUTHOR_, and a lookup needs the whole
// string. The box widths go with the list widths given to STATS_ITEMS: 109 for 97 and 142 for 130,
// so change them together.
constexpr DialogTemplate templates[] = {
    {"CONTROLS", "Controls", "", 0, 0, 0, 319, 229, DLG_BOX, controls_items, table_size(controls_items)},
    {"AUTHOR_LAST_STATS", "Author LastName Statistics", "", 0, 161, 0, 109, 225, DLG_BOX, last_items,
     table_size(last_items)},
    {"AUTHOR_FIRST_STATS", "Author FirstName Statistics", "", 0, 161, 0, 109, 225, DLG_BOX, first_items,
     table_size(first_items)},
    {"AUTHOR_PUBLISHER_STATS", "Publisher Statistics", "", 0, 161, 0, 109, 225, DLG_BOX,
     publisher_items, table_size(publisher_items)},
    {"AUTHOR_SUBJECT_STATS", "Subject Statistics", "", 0, 160, 0, 142, 225, DLG_BOX, subject_items,
     table_size(subject_items)},
    {"AUTHOR_LOCATION_STATS", "Location Statistics", "", 0, 160, 0, 142, 225, DLG_BOX, location_items,
     table_size(location_items)},
    {"PAGE_STATS", "Page Statistics", "", 0, 88, 35, 132, 90, DLG_BOX, page_stats_items,
     table_size(page_stats_items)},
};

}  // namespace

// Searched after book_dialogs, so a name present in both groups would be found there first. Both
// files can call their table templates because each keeps it in an unnamed namespace.
const DialogGroup catalogue_dialogs = {templates, table_size(templates)};
