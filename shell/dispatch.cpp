#include "shell/dispatch.h"

#include "features/add_dialog.h"
#include "features/delete_dialog.h"
#include "features/field_stats.h"
#include "features/modify_dialog.h"
#include "features/page_stats.h"
#include "features/reports.h"
#include "features/about.h"
#include "features/colours.h"
#include "features/config.h"
#include "features/exit_dialog.h"
#include "features/export_dialog.h"
#include "features/import_dialog.h"
#include "features/fonts.h"
#include "shell/frame.h"
#include "resources/ids.h"
#include "features/help_commands.h"
#include "features/catalogue_new.h"
#include "session/catalogue_file.h"
#include "features/catalogue_open.h"
#include "session/grid.h"
#include "features/view_as.h"

namespace {

// A command's action gets the window that gave the command (the owner of what it opens) and the
// command's number (which selects the report or the colour slot). Commands whose feature does not
// exist yet have no action: they are claimed and do nothing.
using CommandAction = void (*)(Window* owner, int command);

struct CommandRoute {
    int first, last;   // the range of commands this entry serves
    CommandAction action;
};

void exit_command(Window* owner, int) { Exit_Program(owner); }
void new_command(Window* owner, int) { New_Catalogue(owner); }
void open_command(Window* owner, int) { Open_Catalogue(owner); }
void view_as_command(Window* owner, int) { View_As(owner); }
void import_command(Window* owner, int) { Import_Books(owner); }
void export_command(Window* owner, int) { Export_Books(owner); }
void color_command(Window* owner, int command) { Choose_Grid_Color(owner, command); }
void font_command(Window* owner, int) { Choose_Grid_Font(owner); }
void save_configuration_command(Window* owner, int) { Save_Configuration(owner); }
void field_stats_command(Window* owner, int command) {
    if (const FieldStats* stats = Field_Stats_For(command)) Show_Field_Stats(owner, *stats);
}
void page_stats_command(Window* owner, int) { Show_Page_Stats(owner); }
void about_command(Window* owner, int) { Show_About(owner); }
void add_command(Window* owner, int) { Open_Add_Dialog(owner); }
void modify_command(Window* owner, int) { Open_Modify_Dialog(owner); }
void delete_command(Window* owner, int) { Open_Delete_Dialog(owner); }
// The reports print the open catalogue; the grid's window owns their print set-up dialog.
ReportSource report_source() { return ReportSource{&catalogue, current_file, grid.count, grid_window}; }
void list_report_command(Window* owner, int command) { Print_Report(owner, command, report_source()); }
void complete_report_command(Window* owner, int) { Complete_Report(owner, report_source()); }
void help_contents_command(Window* owner, int) { Help_Contents(owner); }
void help_search_command(Window* owner, int) { Help_Search(owner); }
void help_on_help_command(Window* owner, int) { Help_On_Help(owner); }

constexpr CommandRoute command_routes[] = {
    {CMD_NEW, CMD_NEW, new_command},
    {CMD_OPEN, CMD_OPEN, open_command},
    {REPORT_TITLE_FIRST_LAST, REPORT_LOCATION_TITLE, list_report_command},
    {REPORT_COMPLETE, REPORT_COMPLETE, complete_report_command},
    {CMD_EXIT, CMD_EXIT, exit_command},
    {CMD_ADD, CMD_ADD, add_command},
    {CMD_MODIFY, CMD_MODIFY, modify_command},
    {CMD_DELETE, CMD_DELETE, delete_command},
    {CMD_COLOR_HEADERS, CMD_COLOR_HIGHLIGHT, color_command},   // a colour slot
    {CMD_COLOR_GRID, CMD_COLOR_PAGES, color_command},         // the grid colour, the pages colour
    {CMD_FONTS, CMD_FONTS, font_command},
    {CMD_SAVE_CONFIGURATION, CMD_SAVE_CONFIGURATION, save_configuration_command},
    {CMD_VIEW_BY, CMD_VIEW_BY, view_as_command},
    {CMD_STATS_AUTHOR_FIRST, CMD_STATS_LOCATION, field_stats_command},
    {CMD_PAGE_STATS, CMD_PAGE_STATS, page_stats_command},
    {CMD_HELP_CONTENTS, CMD_HELP_CONTENTS, help_contents_command},
    {CMD_HELP_SEARCH, CMD_HELP_SEARCH, help_search_command},
    {CMD_HELP_ON_HELP, CMD_HELP_ON_HELP, help_on_help_command},
    {CMD_ABOUT, CMD_ABOUT, about_command},
    {CMD_IMPORT, CMD_IMPORT, import_command},
    {CMD_EXPORT, CMD_EXPORT, export_command},
};

const CommandRoute* route_of(uintptr_t command) {
    for (const CommandRoute& route : command_routes) {
        if (command >= static_cast<uintptr_t>(route.first) && command <= static_cast<uintptr_t>(route.last)) {
            return &route;
        }
    }
    return nullptr;
}

}  // namespace

bool Command_Has_Action(uintptr_t command) {
    const CommandRoute* route = route_of(command);
    return route != nullptr && route->action != nullptr;
}

intptr_t Dispatch_Command(Window* window, uint32_t, uintptr_t command, intptr_t) {
    const CommandRoute* route = route_of(command);
    if (route == nullptr) return 0;
    if (route->action != nullptr) route->action(window, static_cast<int>(command));
    return 1;
}

namespace {

// Delete, Backspace and the arrows edit the text of the edit box that has the focus. Delete is the
// Delete command's shortcut wherever it would remove no text: on a button of the bar, and in the
// search box when it is empty (as it is at the start, with the focus) or its caret stands after the
// last character (as it does right after a search).
bool edits_text(const Message& message) {
    if (!is_edit_control(message.window)) return false;
    switch (message.wparam) {
    case VK_DELETE: return edit_deletes_forward(message.window);
    case VK_BACK:
    case VK_LEFT:
    case VK_RIGHT: return true;
    default: return false;
    }
}

}  // namespace

bool Translate_Shortcuts(const Message& message) {
    if (shortcut_table != nullptr && !edits_text(message) &&
        translate_accelerator(main_window, shortcut_table, message)) {
        return true;
    }
    return controls_bar != nullptr && is_dialog_message(controls_bar, message);
}
