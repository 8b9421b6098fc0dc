// What the grid's own files share.
#pragma once

#include <cstdint>

#include "session/grid.h"

// The grid's rows, in the bar's client pixels, from the grid font's metrics (the table in grid.h):
// the one place these offsets are written.
constexpr int GRID_HEADER_Y = GRID_TOP + 2;   // the header texts' cell top
inline int Grid_Row_Pitch() { return grid.metrics.height + 2 * grid.metrics.external_leading + 2; }
inline int Grid_Header_Rule_Y() { return grid.metrics.height + 2 * grid.metrics.external_leading + GRID_HEADER_Y; }
inline int Grid_First_Clickable_Y() { return Grid_Header_Rule_Y() + 1; }
inline int Grid_First_Row_Y() { return Grid_Header_Rule_Y() + 2; }
// The rule under the first row; one more follows every pitch.
inline int Grid_First_Row_Rule_Y() { return Grid_First_Row_Y() + grid.metrics.height + 2 * grid.metrics.external_leading; }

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
// The read failure shown last, and the first row and sort key it was met at.
extern const char* grid_error_text;
extern int32_t grid_error_top;
extern int grid_error_key;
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
