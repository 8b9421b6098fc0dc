#include "features/colours.h"

#include "session/dialogs.h"
#include "session/grid.h"

namespace {

struct ColorCommand {
    int command;
    int slot;
};
constexpr ColorCommand color_commands[] = {
    {CMD_COLOR_HEADERS, COLOR_HEADER},         {CMD_COLOR_GRID, COLOR_GRID},
    {CMD_COLOR_HIGHLIGHT, COLOR_HIGHLIGHT},    {CMD_COLOR_TITLE, COLOR_TITLE},
    {CMD_COLOR_AUTHOR_FIRST, COLOR_AUTHOR_FIRST}, {CMD_COLOR_AUTHOR_LAST, COLOR_AUTHOR_LAST},
    {CMD_COLOR_PUBLISHER, COLOR_PUBLISHER},    {CMD_COLOR_SUBJECT, COLOR_SUBJECT},
    {CMD_COLOR_PAGES, COLOR_PAGES},            {CMD_COLOR_LOCATION, COLOR_LOCATION},
};

}  // namespace

int Color_Slot(int command) {
    for (const ColorCommand& c : color_commands) {
        if (c.command == command) return c.slot;
    }
    return -1;
}

void Choose_Grid_Color(Window* owner, int command) {
    const int slot = Color_Slot(command);
    if (slot < 0 || dialog_shown) return;
    dialog_shown = 1;
    Color custom[CUSTOM_COLORS] = {};
    ChooseColor request{rgb(0, 0, 0), custom, CC_RGBINIT | CC_PREVENTFULLOPEN};
    if (choose_color(owner, request)) {
        grid_colors[slot] = request.color;
        Refresh_Grid();
    } else {
        // Nothing is repainted, so the paint that would clear the flag does not come: clear it here,
        // or the grid keys and this command would stay dead until something else repaints.
        dialog_shown = 0;
    }
}
