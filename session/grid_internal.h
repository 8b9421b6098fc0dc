// What the grid's own files share.
#pragma once

#include <cstdint>

#include "session/grid.h"

// One choice of the view order: the label a list shows, the field it puts at a position and the
// width that travels with it. The default view is the table's order.
struct GridViewEntry {
    const char* label;
    int16_t field;
    int16_t width;
};
extern const GridViewEntry grid_view_labels[GRID_COLUMNS];
void Grid_Set_Column(int position, const GridViewEntry& entry);

// While a paint runs, a read failure is kept here and shown once the paint has ended.
extern const char* grid_read_error;
extern bool grid_painting;
void Show_Grid_Read_Error(Window* owner, const char* text);

// The thumb being dragged: the counter's first number shows the tracked position + 1.
void Show_Tracked_Position(int position);
// Moves the highlight by `delta` on the bar at once and redraws the counter.
void Grid_Step_Highlight(int32_t delta);
// `top` after a page move, kept within 0..count - 1.
int32_t Grid_Clamp_Top(int32_t top);
// One book down, repositioned, unless the last book is already at the top (where `top` is held):
// true when the grid moved.
bool Grid_Scroll_Down_One();
