// The menu bar, the shortcut keys and the string table of the main window.
#include "resources/tables.h"

namespace {

constexpr MenuItem shelflog_menu_items[] = {
    {0, MENU_POPUP, "&File", 0},
    {1, 0, "&New...", 4000},
    {1, 0, "&Open...", 4001},
    {1, MENU_SEPARATOR, "", 0},
    {1, MENU_POPUP, "&Reports", 0},
    {2, 0, "&Title - First - Last", 4002},
    {2, 0, "&Author - Title", 4003},
    {2, 0, "&Publisher - Title", 4004},
    {2, 0, "&Subject - Title", 4005},
    {2, 0, "&Location - Title", 4006},
    {2, MENU_SEPARATOR, "", 0},
    {2, 0, "&Complete Report", 4007},
    {1, MENU_SEPARATOR, "", 0},
    {1, 0, "E&xit", 4008},

    {0, MENU_POPUP, "&Edit", 0},
    {1, 0, "&Add...\tINSERT", 4009},
    {1, 0, "&Modify...\tCtrl+M", 4010},
    {1, 0, "&Delete\tDELETE", 4011},

    {0, MENU_POPUP, "&Configure", 0},
    {1, MENU_POPUP, "Colo&r...", 0},
    {2, 0, "Column Headers", 4012},
    {2, MENU_POPUP, "Font Color", 0},
    {3, 0, "Title", 4013},
    {3, 0, "FirstName", 4014},
    {3, 0, "LastName", 4015},
    {3, 0, "Publisher", 4016},
    {3, 0, "Subject", 4017},
    {3, 0, "Pages", 10039},
    {3, 0, "Location", 4018},
    {2, 0, "Grid Color", 10038},
    {2, 0, "Highlight Color", 4019},
    {1, 0, "&Fonts...", 4020},
    {1, MENU_SEPARATOR, "", 0},
    {1, 0, "&Save Configuration", 4021},

    {0, MENU_POPUP, "&View", 0},
    {1, 0, "View &By...", 4022},
    {1, MENU_POPUP, "S&tatistics", 0},
    {2, 0, "Author &First Name", 4023},
    {2, 0, "Author &Last Name", 4024},
    {2, MENU_SEPARATOR, "", 0},
    {2, 0, "&Publisher", 4025},
    {2, 0, "&Subject", 4026},
    {2, 0, "&Location", 4027},
    {2, MENU_SEPARATOR, "", 0},
    {2, 0, "Page Statistics", 4028},

    {0, MENU_POPUP, "&Help", 0},
    {1, 0, "Contents...", 4029},
    {1, 0, "Search for Help On...", 4030},
    {1, 0, "How to Use Help...", 4031},
    {1, MENU_SEPARATOR, "", 0},
    {1, 0, "About VORANTE Software's SHELFLog", 4032},
};

constexpr Accelerator shelflog_accelerator_entries[] = {
    {VK_INSERT, 0, 4009},
    {'M', ACC_CONTROL, 4010},
    {VK_DELETE, 0, 4011},
};

}  // namespace

constexpr MenuResource menu_resources[] = {
    {"SHELFLOG", shelflog_menu_items, table_size(shelflog_menu_items)},
};
constexpr AcceleratorTable accelerator_resources[] = {
    {"SHELFLOG", shelflog_accelerator_entries, table_size(shelflog_accelerator_entries)},
};

// Every text ends in one blank: the resource's name is appended after another one.
constexpr StringEntry string_resources[] = {
    {4000, "Cannot run "},
    {4001, "Cannot create dialog box "},
    {4002, "Cannot load menu "},
    {4003, "Cannot load icon "},
    {4004, "Cannot load bitmap "},
};

const MenuResource* find_menu(const char* name) {
    return find_by_name(menu_resources, name);
}

const AcceleratorTable* find_accelerators(const char* name) {
    return find_by_name(accelerator_resources, name);
}

const char* find_string(int16_t id) {
    for (const StringEntry& entry : string_resources) {
        if (entry.id == id) return entry.text;
    }
    return nullptr;
}
