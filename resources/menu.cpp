// The menu bar, the shortcut keys and the string table of the main window.
#include "resources/ids.h"
#include "resources/tables.h"

namespace {

// The list is flat, so an item's parent is the nearest row above it with a smaller depth. "Pages"
// at depth 3 falls under "Font Color" (2), that under "Colo&r..." (1), and that under "&Configure"
// (0). Moving a row or changing its depth can thus put it, and the rows after it, under another
// pop-up.
constexpr MenuItem shelflog_menu_items[] = {
    {0, MENU_POPUP, "&File", 0},
    {1, 0, "&New...", CMD_NEW},
    {1, 0, "&Open...", CMD_OPEN},
    {1, MENU_SEPARATOR, "", 0},
    {1, MENU_POPUP, "&Reports", 0},
    {2, 0, "&Title - First - Last", REPORT_TITLE_FIRST_LAST},
    {2, 0, "&Author - Title", REPORT_AUTHOR_TITLE},
    {2, 0, "&Publisher - Title", REPORT_PUBLISHER_TITLE},
    {2, 0, "&Subject - Title", REPORT_SUBJECT_TITLE},
    {2, 0, "&Location - Title", REPORT_LOCATION_TITLE},
    {2, MENU_SEPARATOR, "", 0},
    {2, 0, "&Complete Report", REPORT_COMPLETE},
    {1, MENU_SEPARATOR, "", 0},
    {1, 0, "E&xit", CMD_EXIT},
    {1, MENU_SEPARATOR, "", 0},
    {1, 0, "&Import...", CMD_IMPORT},
    {1, 0, "Ex&port...", CMD_EXPORT},

    {0, MENU_POPUP, "&Edit", 0},
    {1, 0, "&Add...\tINSERT", CMD_ADD},
    {1, 0, "&Modify...\tCtrl+M", CMD_MODIFY},
    {1, 0, "&Delete\tDELETE", CMD_DELETE},

    {0, MENU_POPUP, "&Configure", 0},
    {1, MENU_POPUP, "Colo&r...", 0},
    {2, 0, "Column Headers", CMD_COLOR_HEADERS},
    {2, MENU_POPUP, "Font Color", 0},
    {3, 0, "Title", CMD_COLOR_TITLE},
    {3, 0, "FirstName", CMD_COLOR_AUTHOR_FIRST},
    {3, 0, "LastName", CMD_COLOR_AUTHOR_LAST},
    {3, 0, "Publisher", CMD_COLOR_PUBLISHER},
    {3, 0, "Subject", CMD_COLOR_SUBJECT},
    {3, 0, "Pages", CMD_COLOR_PAGES},
    {3, 0, "Location", CMD_COLOR_LOCATION},
    {2, 0, "Grid Color", CMD_COLOR_GRID},
    {2, 0, "Highlight Color", CMD_COLOR_HIGHLIGHT},
    {1, 0, "&Fonts...", CMD_FONTS},
    {1, MENU_SEPARATOR, "", 0},
    {1, 0, "&Save Configuration", CMD_SAVE_CONFIGURATION},

    {0, MENU_POPUP, "&View", 0},
    {1, 0, "View &By...", CMD_VIEW_BY},
    {1, MENU_POPUP, "S&tatistics", 0},
    {2, 0, "Author &First Name", CMD_STATS_AUTHOR_FIRST},
    {2, 0, "Author &Last Name", CMD_STATS_AUTHOR_LAST},
    {2, MENU_SEPARATOR, "", 0},
    {2, 0, "&Publisher", CMD_STATS_PUBLISHER},
    {2, 0, "&Subject", CMD_STATS_SUBJECT},
    {2, 0, "&Location", CMD_STATS_LOCATION},
    {2, MENU_SEPARATOR, "", 0},
    {2, 0, "Page Statistics", CMD_PAGE_STATS},

    {0, MENU_POPUP, "&Help", 0},
    {1, 0, "Contents...", CMD_HELP_CONTENTS},
    {1, 0, "Search for Help On...", CMD_HELP_SEARCH},
    {1, 0, "How to Use Help...", CMD_HELP_ON_HELP},
    {1, MENU_SEPARATOR, "", 0},
    {1, 0, "About VORANTE Software's SHELFLog", CMD_ABOUT},
};

// The "INSERT", "Ctrl+M" and "DELETE" after the tab in the menu texts are captions, while the key
// bindings are the rows here. A changed shortcut must be changed in both places. Letters are given
// by their upper-case code.
constexpr Accelerator shelflog_accelerator_entries[] = {
    {VK_INSERT, 0, CMD_ADD},
    {'M', ACC_CONTROL, CMD_MODIFY},
    {VK_DELETE, 0, CMD_DELETE},
};

}  // namespace

// Constants at namespace scope have internal linkage, so this table is private to the file even
// outside the unnamed namespace. Other code gets at it through find_menu.
constexpr MenuResource menu_resources[] = {
    {"SHELFLOG", shelflog_menu_items, table_size(shelflog_menu_items)},
};
// The name equals the menu's without a clash, because each kind of resource is searched in its own
// table.
constexpr AcceleratorTable accelerator_resources[] = {
    {"SHELFLOG", shelflog_accelerator_entries, table_size(shelflog_accelerator_entries)},
};

// Every text ends in one blank: the resource's name is appended after another one.
constexpr StringEntry string_resources[] = {
    {STR_CANNOT_RUN, "Cannot run "},
    {STR_CANNOT_CREATE_DIALOG, "Cannot create dialog box "},
    {STR_CANNOT_LOAD_MENU, "Cannot load menu "},
    {STR_CANNOT_LOAD_ICON, "Cannot load icon "},
    {STR_CANNOT_LOAD_BITMAP, "Cannot load bitmap "},
};

// The result points into the constant table: it stays valid for the whole run and must not be
// freed.
const MenuResource* find_menu(const char* name) {
    return find_by_name(menu_resources, name);
}

const AcceleratorTable* find_accelerators(const char* name) {
    return find_by_name(accelerator_resources, name);
}

// String ids overlap the menu commands: 4002 gives "Cannot load menu " here but is
// REPORT_TITLE_FIRST_LAST as a command.
const char* find_string(int16_t id) {
    for (const StringEntry& entry : string_resources) {
        if (entry.id == id) return entry.text;
    }
    // Null rather than "" lets the caller tell an unknown id from a text.
    return nullptr;
}
