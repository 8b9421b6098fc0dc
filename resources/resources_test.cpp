/*
 * Checks the dialog templates, menu, shortcut keys and strings as callers get them, through the
 * four find_ functions. Control ids, commands and string ids are written as plain numbers instead
 * of the names from ids.h, so renumbering a constant there makes a test fail instead of passing
 * unnoticed. Some tests walk whole tables for general rules, and others compare chosen rows with
 * exact expected values. The tests share only constant data and can run in any order.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "resources/resource_types.h"

namespace {

// The lookup offers no way to list the templates, so a new one gets the general checks below only
// once its name is added here.
const char* const ALL_TEMPLATES[] = {
    "ADD", "UPDATE", "DELETE", "CONTROLS", "AUTHOR_LAST_STATS", "AUTHOR_FIRST_STATS",
    "AUTHOR_PUBLISHER_STATS", "AUTHOR_SUBJECT_STATS", "AUTHOR_LOCATION_STATS", "PAGE_STATS",
    "NEW", "OPEN", "EXIT", "VIEW_AS", "ABOUT", "IMPORT", "EXPORT",
};

// Returns the first item with the id, which is the only one as long as ids are unique within a
// template; the next test checks that. Null means the template has no such control.
const DialogItem* find_item(const DialogTemplate& t, int16_t id) {
    for (int16_t i = 0; i < t.item_count; ++i) {
        if (t.items[i].id == id) return &t.items[i];
    }
    return nullptr;
}

// Covers an unknown name, a name in the wrong case and a null name; each must give null and not a
// crash.
TEST(Resources, UnknownNamesAreNotFound) {
    EXPECT_EQ(find_dialog_template("NOSUCH"), nullptr);
    EXPECT_EQ(find_dialog_template("add"), nullptr);  // names match exactly
    EXPECT_EQ(find_dialog_template(nullptr), nullptr);
    EXPECT_EQ(find_menu("NOSUCH"), nullptr);
    EXPECT_EQ(find_accelerators(nullptr), nullptr);
    // 3999 and 4005 lie just outside the string ids 4000 to 4004, so both ends of the range are
    // tested.
    EXPECT_EQ(find_string(3999), nullptr);
    EXPECT_EQ(find_string(4005), nullptr);
}

// Rules that hold for all the listed templates: found under its own name, at least one control,
// unique ids, non-null texts, and sizes above zero that stay within the dialog.
TEST(Resources, EveryTemplateIsFoundAndItsControlsLieInside) {
    for (const char* name : ALL_TEMPLATES) {
        SCOPED_TRACE(name);
        const DialogTemplate* t = find_dialog_template(name);
        // ASSERT leaves the test at once, which keeps the lines below from reading through a null
        // pointer. The names after a missing one are then not checked in that run.
        ASSERT_NE(t, nullptr);
        EXPECT_STREQ(t->name, name);
        ASSERT_GT(t->item_count, 0);
        // A fresh set for each template, since ids need to be unique only within one dialog: ADD,
        // UPDATE and DELETE all have a control 108.
        std::set<int16_t> ids;
        for (int16_t i = 0; i < t->item_count; ++i) {
            const DialogItem& item = t->items[i];
            SCOPED_TRACE(item.id);
            // insert reports false in second when the id is already in the set, which is how a
            // duplicate shows up.
            EXPECT_TRUE(ids.insert(item.id).second) << "id used twice";
            EXPECT_NE(item.text, nullptr);
            EXPECT_GT(item.cx, 0);
            EXPECT_GT(item.cy, 0);
            // A control may touch the edge but not cross it. The title edit of ADD ends at 47 +
            // 164 = 211, within the width of 233. The sums are computed as int, so they cannot
            // wrap at 16 bits.
            EXPECT_LE(item.x + item.cx, t->cx);
            EXPECT_LE(item.y + item.cy, t->cy);
        }
    }
}

// One expected control: the dialog's name, then the fields of DialogItem in the same order, so
// that a row can be compared with a template row directly.
struct ItemCase {
    const char* dialog;
    int16_t id;
    ControlKind kind;
    const char* text;
    int16_t x, y, cx, cy;
    uint32_t style;
};

// Pins chosen controls field by field. The comments edit shows why style is included: in ADD and
// UPDATE it has CTL_WANT_RETURN, in DELETE only CTL_MULTILINE.
TEST(Resources, ControlsAreWhereTheirDialogsPlaceThem) {
    const ItemCase cases[] = {
        {"ADD", 10015, ControlKind::Edit, "", 47, 23, 164, 12, CTL_AUTO_HSCROLL},
        {"ADD", 10022, ControlKind::Edit, "", 47, 119, 119, 46, CTL_MULTILINE | CTL_WANT_RETURN},
        {"ADD", 10023, ControlKind::DefaultPushButton, "ADD this Record", 63, 170, 60, 14, 0},
        {"ADD", 2, ControlKind::PushButton, "DONE", 152, 170, 30, 14, 0},
        {"UPDATE", 10041, ControlKind::Edit, "", 47, 23, 164, 12, CTL_AUTO_HSCROLL},
        {"UPDATE", 10049, ControlKind::DefaultPushButton, "UPDATE this Record", 47, 170, 76, 14, 0},
        {"UPDATE", 2, ControlKind::PushButton, "Cancel", 152, 170, 30, 14, 0},
        {"UPDATE", 10048, ControlKind::Edit, "", 47, 119, 119, 46, CTL_MULTILINE | CTL_WANT_RETURN},
        {"DELETE", 10041, ControlKind::Edit, "", 47, 9, 164, 12, CTL_AUTO_HSCROLL},
        {"DELETE", 10048, ControlKind::Edit, "", 47, 105, 119, 46, CTL_MULTILINE},
        {"CONTROLS", 10028, ControlKind::Edit, "", 204, 0, 101, 12, CTL_KEEP_SELECTION},
        {"CONTROLS", 110, ControlKind::Text, "of..", 58, 2, 10, 8, 0},
        {"AUTHOR_SUBJECT_STATS", 10051, ControlKind::ListBox, "", 6, 11, 130, 193,
         CTL_SORTED | CTL_VSCROLL | CTL_BORDER | CTL_NOTIFY},
        {"AUTHOR_SUBJECT_STATS", 101, ControlKind::PictureButton, "", 64, 206, 16, 16, 0},
        {"AUTHOR_LAST_STATS", 2, ControlKind::PushButton, "Done", 73, 209, 30, 14, 0},
        {"PAGE_STATS", 104, ControlKind::Text, "Total Words:", 41, 26, 43, 10, 0},
        {"NEW", 10007, ControlKind::Edit, "Database.db", 4, 24, 86, 13, CTL_AUTO_HSCROLL},
        {"NEW", 105, ControlKind::Frame, "", 6, 60, 172, 45, 0},
        {"OPEN", 10011, ControlKind::ListBox, "", 5, 44, 74, 81, CTL_SORTED | CTL_NOTIFY},
        {"OPEN", 10012, ControlKind::Edit, "", 5, 14, 74, 13, CTL_AUTO_HSCROLL},
        {"OPEN", 10013, ControlKind::Text, "", 39, 31, 79, 11, CTL_PATH_ELLIPSIS},
        {"OPEN", 103, ControlKind::PictureButton, "", 93, 8, 16, 16, CTL_DISABLED},
        {"EXIT", 10014, ControlKind::DefaultPushButton, "EXIT", 17, 22, 30, 14, 0},
        {"VIEW_AS", 10036, ControlKind::DropDownList, "", 243, 5, 38, 54, 0},
        {"VIEW_AS", 132, ControlKind::PictureButton, "", 265, 76, 16, 16, 0},
        {"ABOUT", 110, ControlKind::PictureButton, "", 28, 132, 100, 87, 0},
        {"ABOUT", 102, ControlKind::PictureButton, "", 35, 46, 16, 16, CTL_DISABLED},
    };
    for (const ItemCase& c : cases) {
        // Adds for example "ADD 10015" to a failure message, since all rows fail at the same
        // source lines.
        SCOPED_TRACE(std::string(c.dialog) + " " + std::to_string(c.id));
        const DialogTemplate* t = find_dialog_template(c.dialog);
        ASSERT_NE(t, nullptr);
        const DialogItem* item = find_item(*t, c.id);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->kind, c.kind);
        EXPECT_STREQ(item->text, c.text);
        EXPECT_EQ(item->x, c.x);
        EXPECT_EQ(item->y, c.y);
        EXPECT_EQ(item->cx, c.cx);
        EXPECT_EQ(item->cy, c.cy);
        // The whole flag word is compared, so an extra flag fails just as a missing one does.
        EXPECT_EQ(item->style, c.style);
    }
}

// Checks the template's own fields, not its controls. Rows with the font "" expect 0 points,
// because the system font is used there.
TEST(Resources, TemplateHeadersCarryCaptionPlaceAndFont) {
    struct Case {
        const char* name;
        const char* caption;
        const char* font;
        int16_t points, x, y, cx, cy;
    } const cases[] = {
        {"ADD", "VORANTE Software's SHELFLog ADD box", "SPLAY", 10, 47, 0, 233, 189},
        {"UPDATE", "VORANTE Software's SHELFLog MODIFY box", "SPLAY", 10, 35, 0, 233, 189},
        {"DELETE", "VORANTE Software's SHELFLog DELETE box", "SPLAY", 10, 20, 0, 218, 175},
        {"CONTROLS", "Controls", "", 0, 0, 0, 319, 229},
        {"AUTHOR_LOCATION_STATS", "Location Statistics", "", 0, 160, 0, 142, 225},
        {"PAGE_STATS", "Page Statistics", "", 0, 88, 35, 132, 90},
        {"OPEN", "Open DataBase", "", 0, 92, 22, 128, 128},
        {"VIEW_AS", "View SHELFLog As...", "", 0, 11, 0, 290, 140},
        {"ABOUT", "About VORANTE Software's SHELFLog", "", 0, 80, 0, 152, 224},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DialogTemplate* t = find_dialog_template(c.name);
        ASSERT_NE(t, nullptr);
        EXPECT_STREQ(t->caption, c.caption);
        EXPECT_STREQ(t->font_name, c.font);
        EXPECT_EQ(t->font_points, c.points);
        EXPECT_EQ(t->x, c.x);
        EXPECT_EQ(t->y, c.y);
        EXPECT_EQ(t->cx, c.cx);
        EXPECT_EQ(t->cy, c.cy);
        // Only the title bar flag is tested; other DLG_ flags may be set or not without failing
        // here.
        EXPECT_TRUE(t->style & DLG_CAPTION);
    }
}

// The tab order of the book dialogs starts at the title box and runs through the eight edits.
TEST(Resources, BookDialogsTabThroughTheEditsFirst) {
    // Template order is also tab order, so checking the first eight positions in items is enough
    // to check the tabbing.
    for (const char* name : {"ADD", "UPDATE"}) {
        const DialogTemplate* t = find_dialog_template(name);
        ASSERT_NE(t, nullptr);
        // strcmp compares the characters; == on the two pointers would compare addresses. The ids
        // expected are 10015 to 10022 for ADD and 10041 to 10048 for UPDATE.
        const int16_t first = std::strcmp(name, "ADD") == 0 ? 10015 : 10041;
        for (int16_t i = 0; i < 8; ++i) {
            EXPECT_EQ(t->items[i].id, first + i) << name;
            EXPECT_EQ(t->items[i].kind, ControlKind::Edit) << name;
        }
    }
}

// The menu as "text command" lines, nesting shown by indentation, separators as "-".
std::vector<std::string> menu_lines(const MenuResource& menu) {
    std::vector<std::string> lines;
    for (int16_t i = 0; i < menu.item_count; ++i) {
        const MenuItem& item = menu.items[i];
        // Two blanks for each level, so "Title" at depth 3 gets six. The parentheses matter: with
        // braces the two values would be taken as a list of characters.
        std::string line(item.depth * 2, ' ');
        // Separators are handled first because their text is empty and their command 0; the other
        // branch would turn them into " 0".
        if (item.flags & MENU_SEPARATOR) {
            line += "-";
        } else {
            line += item.text;
            // A pop-up opens its children and sends no command, so its line ends with the text.
            if (!(item.flags & MENU_POPUP)) line += " " + std::to_string(item.command);
        }
        lines.push_back(line);
    }
    return lines;
}

// Flattening the menu to text lets one comparison cover wording, mnemonics, shortcut captions,
// nesting, order and commands. Adding or moving a menu item means editing this list too.
TEST(Resources, MenuHoldsEveryCommandInItsPlace) {
    const MenuResource* menu = find_menu("SHELFLOG");
    ASSERT_NE(menu, nullptr);
    const std::vector<std::string> expected = {
        "&File",
        "  &New... 4000",
        "  &Open... 4001",
        "  -",
        "  &Reports",
        "    &Title - First - Last 4002",
        "    &Author - Title 4003",
        "    &Publisher - Title 4004",
        "    &Subject - Title 4005",
        "    &Location - Title 4006",
        "    -",
        "    &Complete Report 4007",
        "  -",
        "  E&xit 4008",
        "  -",
        "  &Import... 4033",
        "  Ex&port... 4034",
        "&Edit",
        "  &Add...\tINSERT 4009",
        "  &Modify...\tCtrl+M 4010",
        "  &Delete\tDELETE 4011",
        "&Configure",
        "  Colo&r...",
        "    Column Headers 4012",
        "    Font Color",
        "      Title 4013",
        "      FirstName 4014",
        "      LastName 4015",
        "      Publisher 4016",
        "      Subject 4017",
        "      Pages 10039",
        "      Location 4018",
        "    Grid Color 10038",
        "    Highlight Color 4019",
        "  &Fonts... 4020",
        "  -",
        "  &Save Configuration 4021",
        "&View",
        "  View &By... 4022",
        "  S&tatistics",
        "    Author &First Name 4023",
        "    Author &Last Name 4024",
        "    -",
        "    &Publisher 4025",
        "    &Subject 4026",
        "    &Location 4027",
        "    -",
        "    Page Statistics 4028",
        "&Help",
        "  Contents... 4029",
        "  Search for Help On... 4030",
        "  How to Use Help... 4031",
        "  -",
        "  About VORANTE Software's SHELFLog 4032",
    };
    // Vectors are equal only if their lengths match as well, so an item too many or too few also
    // fails.
    EXPECT_EQ(menu_lines(*menu), expected);
}

TEST(Resources, AcceleratorsAndStrings) {
    const AcceleratorTable* keys = find_accelerators("SHELFLOG");
    ASSERT_NE(keys, nullptr);
    // The count is asserted before entries 0 to 2 are read, so a shorter table ends the test
    // instead of being read past its end.
    ASSERT_EQ(keys->entry_count, 3);
    EXPECT_EQ(keys->entries[0].key, VK_INSERT);
    EXPECT_EQ(keys->entries[0].modifiers, 0);
    EXPECT_EQ(keys->entries[0].command, 4009);
    EXPECT_EQ(keys->entries[1].key, 'M');
    EXPECT_EQ(keys->entries[1].modifiers, ACC_CONTROL);
    EXPECT_EQ(keys->entries[1].command, 4010);
    EXPECT_EQ(keys->entries[2].key, VK_DELETE);
    EXPECT_EQ(keys->entries[2].modifiers, 0);
    EXPECT_EQ(keys->entries[2].command, 4011);

    // EXPECT_STREQ compares contents and reports a null result as a failure. The closing blank is
    // part of each expected text, as the resource's name is appended to it.
    EXPECT_STREQ(find_string(4000), "Cannot run ");
    EXPECT_STREQ(find_string(4001), "Cannot create dialog box ");
    EXPECT_STREQ(find_string(4002), "Cannot load menu ");
    EXPECT_STREQ(find_string(4003), "Cannot load icon ");
    EXPECT_STREQ(find_string(4004), "Cannot load bitmap ");
}

}  // namespace
