// The templates of the book dialogs: ADD, UPDATE (Modify) and DELETE.
#include "resources/ids.h"
#include "resources/tables.h"

namespace {

// Holds the layout of the three book dialogs as constant data: nothing here runs, and the strings
// and numbers wait to be looked up. Each dialog has an array of controls, and a table of templates
// pairs that array with its name, caption, font and box. One exported group hands the table to
// find_dialog_template, which compares names and returns a pointer into it. ADD and UPDATE are
// built from the same two macros, so a change there moves both, while DELETE spells out its own
// rows and must be changed by hand.
constexpr const char* BOOK_FONT = "SPLAY";
// Used by all three templates, so the coordinates that ADD and UPDATE share meet text of one size.
// After changing it, check that the captions still fit their controls, such as "DELETE this
// Record" in its 74 units.
constexpr int16_t BOOK_FONT_POINTS = 10;

constexpr const char* FORMAT_NOTE =
    "Text will be fomatted automatically with the First Character of everyword being UpperCase.";

// The eight edits of ADD and UPDATE, from the title's id on, in the order title, first name, last
// name, publisher, subject, pages, location, comments. Enter in the comments starts a new line (the
// reports print a comment's lines one below the other); it presses the default button in the others.
#define BOOK_EDITS(first) \
    {static_cast<int16_t>(first + 0), ControlKind::Edit, "", 47, 23, 164, 12, CTL_AUTO_HSCROLL}, \
    {static_cast<int16_t>(first + 1), ControlKind::Edit, "", 47, 36, 68, 13, CTL_AUTO_HSCROLL}, \
    {static_cast<int16_t>(first + 2), ControlKind::Edit, "", 47, 50, 68, 12, CTL_AUTO_HSCROLL}, \
    {static_cast<int16_t>(first + 3), ControlKind::Edit, "", 47, 63, 69, 13, CTL_AUTO_HSCROLL}, \
    {static_cast<int16_t>(first + 4), ControlKind::Edit, "", 47, 77, 99, 12, CTL_AUTO_HSCROLL}, \
    {static_cast<int16_t>(first + 5), ControlKind::Edit, "", 47, 90, 21, 13, CTL_AUTO_HSCROLL}, \
    {static_cast<int16_t>(first + 6), ControlKind::Edit, "", 47, 104, 99, 14, CTL_AUTO_HSCROLL}, \
    {static_cast<int16_t>(first + 7), ControlKind::Edit, "", 47, 119, 119, 46, CTL_MULTILINE | CTL_WANT_RETURN},

// The labels, hints and pictures that ADD and UPDATE share, after their edits and buttons.
#define BOOK_LABELS \
    {102, ControlKind::RightText, "Author First:", 4, 38, 41, 11, 0}, \
    {103, ControlKind::RightText, "Author Last:", 3, 51, 42, 11, 0}, \
    {104, ControlKind::RightText, "Publisher:", 10, 65, 34, 11, 0}, \
    {105, ControlKind::RightText, "Subject:", 16, 78, 28, 11, 0}, \
    {106, ControlKind::RightText, "Total Pages:", 2, 92, 42, 11, 0}, \
    {107, ControlKind::RightText, "Location:", 12, 105, 32, 11, 0}, \
    {108, ControlKind::RightText, "Comments:", 4, 120, 40, 11, 0}, \
    {IDC_BOOK_PICTURE_LEFT, ControlKind::PictureButton, "", 18, 139, 16, 16, 0}, \
    {117, ControlKind::Text, "eg.. Bantam", 122, 64, 106, 10, 0}, \
    {119, ControlKind::Text, "Total Page Count, to be used in Statistics", 73, 91, 134, 10, 0}, \
    {120, ControlKind::Text, "eg.. Inhouse, Dad's...", 151, 104, 78, 10, 0}, \
    {122, ControlKind::Text, "eg.. Biography, Sci/Fi", 149, 78, 80, 10, 0}, \
    {IDC_BOOK_PICTURE_RIGHT, ControlKind::PictureButton, "", 191, 139, 16, 16, 0}, \
    {124, ControlKind::CenterText, FORMAT_NOTE, 5, 2, 220, 17, 0}, \
    {101, ControlKind::RightText, "Title:", 24, 26, 20, 11, 0}

// BOOK_EDITS brings its own closing comma and BOOK_LABELS has none, hence the uneven punctuation.
// The edit ids count up from the title: 10015 + 5 is IDC_ADD_PAGES and 10015 + 7 is
// IDC_ADD_COMMENTS. The next number, 10023, is already the button's, so a ninth edit would collide
// with it. Id 2 is Windows' IDCANCEL, which Esc sends as well as the button.
constexpr DialogItem add_items[] = {
    BOOK_EDITS(IDC_ADD_TITLE)
    {IDC_ADD_RECORD, ControlKind::DefaultPushButton, "ADD this Record", 63, 170, 60, 14, 0},
    {2, ControlKind::PushButton, "DONE", 152, 170, 30, 14, 0},
    BOOK_LABELS
};

// Laid out like ADD: other edit ids, its own default button, and Cancel in place of DONE.
constexpr DialogItem update_items[] = {
    BOOK_EDITS(IDC_BOOK_TITLE)
    {IDC_MODIFY_RECORD, ControlKind::DefaultPushButton, "UPDATE this Record", 47, 170, 76, 14, 0},
    {2, ControlKind::PushButton, "Cancel", 152, 170, 30, 14, 0},
    BOOK_LABELS
};

// The edits are made read-only by the dialog when it has filled them.
constexpr DialogItem delete_items[] = {
    {IDC_DELETE_RECORD, ControlKind::DefaultPushButton, "DELETE this Record", 47, 156, 74, 14, 0},
    {2, ControlKind::PushButton, "Cancel", 152, 156, 30, 14, 0},
    {IDC_BOOK_PICTURE_LEFT, ControlKind::PictureButton, "", 18, 125, 16, 16, 0},
    {108, ControlKind::RightText, "Comments:", 4, 106, 40, 11, 0},
    {107, ControlKind::RightText, "Location:", 12, 91, 32, 11, 0},
    {106, ControlKind::RightText, "Total Pages:", 2, 78, 42, 11, 0},
    {105, ControlKind::RightText, "Subject:", 16, 64, 28, 11, 0},
    {104, ControlKind::RightText, "Publisher:", 10, 51, 34, 11, 0},
    {103, ControlKind::RightText, "Author Last:", 3, 37, 42, 11, 0},
    {102, ControlKind::RightText, "Author First:", 4, 24, 41, 11, 0},
    {101, ControlKind::RightText, "Title:", 24, 12, 20, 11, 0},
    {IDC_BOOK_TITLE, ControlKind::Edit, "", 47, 9, 164, 12, CTL_AUTO_HSCROLL},
    {IDC_BOOK_TITLE + 1, ControlKind::Edit, "", 47, 22, 68, 13, CTL_AUTO_HSCROLL},
    {IDC_BOOK_TITLE + 2, ControlKind::Edit, "", 47, 36, 68, 12, CTL_AUTO_HSCROLL},
    {IDC_BOOK_TITLE + 3, ControlKind::Edit, "", 47, 49, 69, 13, CTL_AUTO_HSCROLL},
    {IDC_BOOK_TITLE + 4, ControlKind::Edit, "", 47, 63, 99, 12, CTL_AUTO_HSCROLL},
    {IDC_BOOK_TITLE + 5, ControlKind::Edit, "", 47, 76, 21, 13, CTL_AUTO_HSCROLL},
    {IDC_BOOK_TITLE + 6, ControlKind::Edit, "", 47, 90, 99, 14, CTL_AUTO_HSCROLL},
    {IDC_BOOK_TITLE + 7, ControlKind::Edit, "", 47, 105, 119, 46, CTL_MULTILINE},
    {IDC_BOOK_PICTURE_RIGHT, ControlKind::PictureButton, "", 191, 125, 16, 16, 0},
};

#undef BOOK_EDITS
#undef BOOK_LABELS

// Names are matched exactly, case included. Each row's array and table_size argument must name the
// same array, or the count will not fit the items. DELETE has no note at the top, so its rows sit
// 14 units higher than in the other two: the title edit is at 9 instead of 23, the buttons at 156
// instead of 170, and the box is 175 high instead of 189.
constexpr DialogTemplate templates[] = {
    {"ADD", "VORANTE Software's SHELFLog ADD box", BOOK_FONT, BOOK_FONT_POINTS, 47, 0, 233, 189,
     DLG_BOX, add_items, table_size(add_items)},
    {"UPDATE", "VORANTE Software's SHELFLog MODIFY box", BOOK_FONT, BOOK_FONT_POINTS, 35, 0, 233, 189,
     DLG_BOX, update_items, table_size(update_items)},
    {"DELETE", "VORANTE Software's SHELFLog DELETE box", BOOK_FONT, BOOK_FONT_POINTS, 20, 0, 218, 175,
     DLG_BOX, delete_items, table_size(delete_items)},
};

}  // namespace

// The only name visible outside, since the arrays sit in an unnamed namespace. The count is taken
// from the table, so a new row is found without further change, but a new group must also be added
// to the list in find_dialog_template.
const DialogGroup book_dialogs = {templates, table_size(templates)};
