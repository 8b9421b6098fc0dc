// The grid's keys, taken by the message loop before any control sees them, and its mouse rows.
#include "session/catalogue_file.h"
#include "session/grid.h"
#include "session/grid_internal.h"

void Grid_Step_Highlight(int32_t delta) {
    if (grid_window == nullptr) return;
    DeviceContext* dc = get_dc(grid_window);
    if (dc == nullptr) return;
    Move_Highlight(dc, delta, true);
    // The counter comes second because its first number is top + highlight + 1.
    Show_Record_Counter(dc);
    release_dc(grid_window, dc);
}

namespace {

// Needs grid.top set beforehand. The repaint is left to the caller, which first settles the
// highlight, in some cases against the `last` just recomputed.
void reposition_without_refresh() {
    Compute_Layout();
    if (Window* main = Grid_Main_Window()) set_scroll_pos(main, SB_VERT, grid.top, true);
    Read_Data(grid.top);
}

// Moves the highlight while a row remains below it, then scrolls with its offset unchanged, so the
// next book is highlighted either way. With top 0 and last 20, offset 19 becomes 20, and the next
// press makes top 1.
void key_down() {
    if (grid.highlight < grid.last - grid.top) {
        Grid_Step_Highlight(1);
        return;
    }
    Grid_Scroll_Down_One();
}

void key_up() {
    if (grid.highlight > 0) {
        Grid_Step_Highlight(-1);
        return;
    }
    if (grid.top - 1 < 0) {
        grid.top = 0;
        return;
    }
    --grid.top;
    reposition_without_refresh();
    grid.highlight = 0;
    Refresh_Grid();
}

void key_page_down() {
    grid.top = Grid_Clamp_Top(grid.top + grid.page);
    reposition_without_refresh();
    if (grid.highlight > grid.last - grid.top) grid.highlight = grid.last - grid.top;
    Refresh_Grid();
}

void key_end() {
    // With 100 books and a page of 20, top becomes 81 and the highlight 99 - 81 = 18. With 6 books
    // the sum is -13, which the clamp raises to 0.
    grid.top = Grid_Clamp_Top(grid.count - grid.page + 1);
    reposition_without_refresh();
    grid.highlight = grid.last - grid.top;
    Refresh_Grid();
}

// The row under a mouse point in the clickable rows, or -1 above them.
int32_t row_at(int y) {
    const int first = Grid_First_Clickable_Y();
    if (y < first) return -1;
    const unsigned pitch = static_cast<unsigned>(Grid_Row_Pitch());
    // A row begins one pixel above its text. With a pitch of 18 and the first clickable pixel at
    // 49, y = 66 gives row 0 and y = 67 gives row 1.
    return static_cast<int32_t>(static_cast<unsigned>(y - first) / pitch);
}

}  // namespace

int Grid_Key(const Message& message) {
    if (message.message != WM_KEYDOWN) return 0;
    if (!Catalogue_Is_Open() || grid.count <= 0 || dialog_shown) return 0;
    switch (message.wparam) {
    case VK_DOWN: key_down(); return 1;
    case VK_UP: key_up(); return 1;
    case VK_PRIOR:
        grid.top = Grid_Clamp_Top(grid.top - grid.page);
        Grid_Reposition();
        return 1;
    case VK_NEXT: key_page_down(); return 1;
    case VK_HOME:
        grid.highlight = 0;
        grid.top = 0;
        Grid_Reposition();
        return 1;
    case VK_END: key_end(); return 1;
    case VK_RETURN:
        if (grid_modify_dialog != nullptr) grid_modify_dialog(grid_window);
        return 1;
    default:
        return 0;
    }
}

void Grid_Mouse(Window* bar, uint32_t message, intptr_t lparam) {
    if (grid.count <= 0 || !Catalogue_Is_Open()) return;
    const int32_t row = row_at(mouse_y(lparam));
    if (row < 0) return;
    // Grid_Step_Highlight draws into grid_window and does nothing while it is null, so the bar is
    // recorded first.
    grid_window = bar;
    int32_t target = row;
    // The double clicks use this limit because their dialogs open for the highlighted book: with
    // six books shown, row 8 becomes 5.
    if (target > grid.last - grid.top) target = grid.last - grid.top;
    switch (message) {
    case WM_LBUTTONDOWN:
        Grid_Step_Highlight(row - grid.highlight);
        return;
    case WM_LBUTTONDBLCLK:
        Grid_Step_Highlight(target - grid.highlight);
        if (grid_modify_dialog != nullptr) grid_modify_dialog(bar);
        return;
    case WM_RBUTTONDBLCLK:
        Grid_Step_Highlight(target - grid.highlight);
        if (grid_delete_dialog != nullptr) grid_delete_dialog(bar);
        return;
    default:
        return;
    }
}
