// The main window's scroll bars move the grid: vertically by books, horizontally by columns.
#include "session/catalogue_file.h"
#include "session/grid.h"
#include "session/grid_internal.h"

// The lower limit is applied last, so an empty catalogue, whose upper limit is -1, still gives 0.
int32_t Grid_Clamp_Top(int32_t top) {
    if (top > grid.count - 1) top = grid.count - 1;
    if (top < 0) top = 0;
    return top;
}

void Grid_Home_Scroll_Bars() {
    Window* main = Grid_Main_Window();
    if (main == nullptr) return;
    set_scroll_range(main, SB_VERT, 0, grid.count > 0 ? grid.count - 1 : 0, false);
    set_scroll_pos(main, SB_VERT, 0, true);
    set_scroll_range(main, SB_HORZ, 0, GRID_COLUMNS - 1, false);
    set_scroll_pos(main, SB_HORZ, 0, true);
}

// Returns false when the last book is already at the top, so that the caller leaves the highlight
// where it is.
bool Grid_Scroll_Down_One() {
    if (grid.top + 1 > grid.count - 1) {
        grid.top = grid.count - 1;
        return false;
    }
    ++grid.top;
    Grid_Reposition();
    return true;
}

void Grid_VScroll(Window*, uint16_t code, int position) {
    if (!Catalogue_Is_Open() || grid.count == 0) return;
    switch (code) {
    case SB_LINEUP:
        if (grid.top - 1 < 0) {
            grid.top = 0;
            return;
        }
        --grid.top;
        Grid_Reposition();
        // The highlighted book stays highlighted: it moved one row down.
        if (grid.highlight + 1 <= grid.last - grid.top) ++grid.highlight;
        return;
    case SB_LINEDOWN:
        if (!Grid_Scroll_Down_One()) return;
        // The rows moved up by one, so the highlight follows its book; from row 0 it passes to the
        // next book.
        if (grid.highlight > 0) --grid.highlight;
        return;
    case SB_PAGEUP:
        grid.top = Grid_Clamp_Top(grid.top - grid.page);
        Grid_Reposition();
        return;
    case SB_PAGEDOWN:
        grid.top = Grid_Clamp_Top(grid.top + grid.page);
        Grid_Reposition();
        // The last page may be short: with 40 books and top 38 only rows 0 and 1 remain, so
        // highlight 5 becomes 1.
        if (grid.highlight > grid.last - grid.top) grid.highlight = grid.last - grid.top;
        return;
    case SB_THUMBPOSITION:
        grid.top = Grid_Clamp_Top(position);
        grid.highlight = 0;
        Grid_Reposition();
        return;
    case SB_THUMBTRACK:
        Show_Tracked_Position(position);
        return;
    default:
        return;
    }
}

void Grid_HScroll(Window* main, uint16_t code, int position) {
    if (!Catalogue_Is_Open()) return;
    int column = grid.left_column;
    switch (code) {
    case SB_LINEUP:
    case SB_PAGEUP: --column; break;
    case SB_LINEDOWN:
    case SB_PAGEDOWN: ++column; break;
    case SB_THUMBPOSITION: column = position; break;
    default: return;
    }
    // A step past either end is ignored, not clamped.
    if (column < 0 || column > GRID_COLUMNS - 1) return;
    grid.left_column = static_cast<int16_t>(column);
    // last_column depends on left_column. The books shown stay the same, so no new read is needed
    // here.
    Compute_Layout();
    set_scroll_pos(main, SB_HORZ, grid.left_column, true);
    Refresh_Grid();
}
