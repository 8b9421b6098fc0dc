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
#include "features/fonts.h"
#include "shell/frame.h"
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
    {4000, 4000, new_command},
    {4001, 4001, open_command},
    {4002, 4006, list_report_command},
    {4007, 4007, complete_report_command},
    {4008, 4008, exit_command},
    {4009, 4009, add_command},
    {4010, 4010, modify_command},
    {4011, 4011, delete_command},
    {4012, 4019, color_command},           // a colour slot
    {10038, 10039, color_command},         // the grid colour, the pages colour
    {4020, 4020, font_command},
    {4021, 4021, save_configuration_command},
    {4022, 4022, view_as_command},
    {4023, 4027, field_stats_command},
    {4028, 4028, page_stats_command},
    {4029, 4029, help_contents_command},
    {4030, 4030, help_search_command},
    {4031, 4031, help_on_help_command},
    {4032, 4032, about_command},
};

}  // namespace

intptr_t Dispatch_Command(Window* window, uint32_t, uintptr_t command, intptr_t) {
    for (const CommandRoute& route : command_routes) {
        if (command >= static_cast<uintptr_t>(route.first) && command <= static_cast<uintptr_t>(route.last)) {
            if (route.action != nullptr) route.action(window, static_cast<int>(command));
            return 1;
        }
    }
    return 0;
}

bool Translate_Shortcuts(const Message& message) {
    if (shortcut_table != nullptr && translate_accelerator(main_window, shortcut_table, message)) return true;
    return controls_bar != nullptr && is_dialog_message(controls_bar, message);
}
