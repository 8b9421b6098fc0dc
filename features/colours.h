// The colour commands of the Configure menu: each picks one slot of grid_colors.
#pragma once

#include "platform/win/win.h"

constexpr int CUSTOM_COLORS = 16;   // the picker's table of custom colours, fresh and black each time

// The grid_colors slot the colour command sets, or -1 for any other command.
int Color_Slot(int command);

// Runs the colour picker owned by `owner` for the slot of `command` and repaints the grid with the
// colour chosen. Does nothing while a dialog has just been shown (dialog_shown).
void Choose_Grid_Color(Window* owner, int command);
