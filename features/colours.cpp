#include "features/colours.h"

#include "session/dialogs.h"
#include "session/grid.h"

namespace {

struct ColorCommand {
    int command;
    int slot;
};
constexpr ColorCommand color_commands[] = {
    {4012, COLOR_HEADER},       {10038, COLOR_GRID},      {4019, COLOR_HIGHLIGHT},
    {4013, COLOR_TITLE},        {4014, COLOR_AUTHOR_FIRST}, {4015, COLOR_AUTHOR_LAST},
    {4016, COLOR_PUBLISHER},    {4017, COLOR_SUBJECT},    {10039, COLOR_PAGES},
    {4018, COLOR_LOCATION},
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
