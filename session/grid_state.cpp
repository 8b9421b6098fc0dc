// The grid's state and the routines every feature calls to recount, re-layout, re-read and repaint.
#include <cstring>

#include "session/catalogue_file.h"
#include "session/grid.h"
#include "session/grid_internal.h"
#include "session/program_windows.h"

GridState grid;
Color grid_colors[GRID_COLORS];
LogFont grid_font;
uint8_t grid_font_chosen = 0;
Window* grid_window = nullptr;
void (*grid_modify_dialog)(Window* owner) = nullptr;
void (*grid_delete_dialog)(Window* owner) = nullptr;

const GridViewEntry grid_view_labels[GRID_COLUMNS] = {
    {"Title", KEY_TITLE, 40},       {"First", KEY_AUTHOR_FIRST, 15}, {"Last", KEY_AUTHOR_LAST, 15},
    {"Pub.", KEY_PUBLISHER, 15},    {"Subject", KEY_SUBJECT, 25},    {"Page", KEY_PAGES, 5},
    {"Location", KEY_LOCATION, 25},
};

const char* grid_read_error = nullptr;
const char* grid_error_text = nullptr;
int32_t grid_error_top = -1;
int grid_error_key = 0;
bool grid_painting = false;

namespace {

constexpr Color default_colors[GRID_COLORS] = {
    rgb(0, 0, 255),   rgb(0, 0, 0),     rgb(0, 0, 0),       rgb(255, 0, 0),
    rgb(50, 50, 0),   rgb(0, 100, 200), rgb(0, 155, 0),     rgb(90, 90, 90),
    rgb(100, 0, 100), rgb(100, 100, 100), rgb(0, 50, 50),
};

// A read failure: shown at once, or kept for right after the paint that met it. The same failure
// at the same place is shown once: the repaint that closing its box brings meets it again.
void read_error(const char* text) {
    if (text == grid_error_text && grid.top == grid_error_top && grid.column_field[0] == grid_error_key) return;
    grid_error_text = text;
    grid_error_top = grid.top;
    grid_error_key = grid.column_field[0];
    if (grid_painting) {
        if (grid_read_error == nullptr) grid_read_error = text;
        return;
    }
    Show_Grid_Read_Error(grid_window, text);
}

}  // namespace

void Show_Grid_Read_Error(Window* owner, const char* text) {
    message_box(owner, text, "READ ERROR!", MB_ICONERROR);
}

void Grid_Set_Column(int position, const GridViewEntry& entry) {
    grid.column_field[position] = static_cast<uint8_t>(entry.field);
    grid.column_width[position] = entry.width;
    std::memset(grid.column_title[position], 0, GRID_TITLE_SIZE);
    std::strncpy(grid.column_title[position], entry.label, GRID_TITLE_SIZE - 1);
}

void Grid_Set_Default_View() {
    for (int i = 0; i < GRID_COLUMNS; ++i) Grid_Set_Column(i, grid_view_labels[i]);
}

void Grid_Set_Default_Colors() { std::memcpy(grid_colors, default_colors, sizeof grid_colors); }

void Grid_Reset() {
    grid.count = 0;
    grid.top = 0;
    grid.highlight = 0;
    grid.last = 0;
    grid.page = 0;
    grid.left_column = 0;
    grid.last_column = 0;
}

void Grid_Start_Defaults() {
    Build_Field_Table();
    Grid_Set_Default_View();
    Grid_Set_Default_Colors();
    Grid_Reset();
}

// Before the Controls bar exists (a catalogue reopened while the main window is being created) the
// scroll bars are the main window's all the same.
Window* Grid_Main_Window() { return grid_window != nullptr ? get_parent(grid_window) : main_window; }

int16_t Count_Records() {
    grid.count = 0;
    int32_t count = 0;
    int16_t status = rf_count(&catalogue, KEY_TITLE, &count);
    // The count kept with the header does not read the index: standing on its last book does, so
    // that a damaged leaf is found here and the books before it are counted instead.
    if (status == RF_OK && count > 0) {
        const int16_t last = rf_position(&catalogue, KEY_TITLE, count - 1);
        if (last != RF_OK && last != RF_NOT_FOUND) status = last;
        // The walk that placed it counts the tree: a stale stored count is put right by it.
        else status = rf_count(&catalogue, KEY_TITLE, &count);
    }
    if (status == RF_OK) {
        grid.count = count;
        // What ends a walk of the title key at its end, as callers have always been told.
        return RF_NOT_FOUND;
    }
    if (status == RF_NOT_OPEN || status == RF_BAD_ARGUMENT) return status;
    // The index cannot be counted whole (a damaged leaf): the books a walk reaches are counted,
    // so that those before the damage show, and the step that fails is the walk's end.
    Note_Catalogue_Damage(status);
    count = 0;
    int16_t step = rf_step(&catalogue, KEY_TITLE, RF_FIRST);
    while (step == RF_OK) {
        ++count;
        step = rf_step(&catalogue, KEY_TITLE, RF_NEXT);
    }
    grid.count = count;
    Note_Catalogue_Damage(step);
    return step;
}

void Grid_Forget_Read_Errors() {
    grid_error_text = nullptr;
    grid_error_top = -1;
    grid_error_key = 0;
    catalogue_damaged = false;
}

void Compute_Layout() {
    const int leading = grid.metrics.external_leading;
    const int pitch = Grid_Row_Pitch();

    grid.last_column = grid.left_column;
    grid.last = grid.top;
    if (grid.client.right >= 0) {
        int sum = 0;
        do {
            sum += grid.column_width[grid.last_column] * grid.metrics.ave_char_width + 2 * leading + 2;
            ++grid.last_column;
            if (grid.last_column > GRID_COLUMNS - 1) {
                grid.last_column = GRID_COLUMNS - 1;
                break;
            }
        } while (sum <= grid.client.right);
    }
    if (grid.count == 0) {
        grid.last = 0;
        grid.page = 1;
        return;
    }
    // The rows shown are those the client area holds whole, down to the rule under them: the
    // highlight may rest on any of them, so a row cut off by the bottom edge is neither drawn nor
    // reachable. The first row counts even in a window too low for it.
    for (int rule = Grid_First_Row_Rule_Y() + pitch; rule + GRID_LINE_WIDTH <= grid.client.bottom; rule += pitch) {
        ++grid.last;
    }
    // A tall window shows no more rows than the buffer holds, and a page is never more than that
    // nor less than one row.
    if (grid.last > grid.top + GRID_ROWS - 1) grid.last = grid.top + GRID_ROWS - 1;
    grid.page = grid.client.bottom / pitch - 3;
    if (grid.page > GRID_ROWS - 1) grid.page = GRID_ROWS - 1;
    if (grid.page < 1) grid.page = 1;
    if (grid.last > grid.count - 1) grid.last = grid.count - 1;
}

namespace {

// Rows from `from` on that could not be read are shown empty, never with the books of an earlier
// paint.
void blank_rows_from(int32_t from) {
    for (int32_t j = from < 0 ? 0 : from; j < GRID_ROWS; ++j) std::memset(&grid.rows[j], 0, sizeof grid.rows[j]);
}

// Stands the sort key on `position` by stepping from its first book: where the index cannot tell
// a position (a damaged leaf), the books before the damage are still reached, and the failing step
// is the one at the damage.
bool step_to(int16_t key, int32_t position) {
    const int16_t first = rf_step(&catalogue, key, RF_FIRST);
    if (first != RF_OK) {
        Note_Catalogue_Damage(first);
        read_error("Error in Read_Data seeking FIRST");
        return false;
    }
    for (int32_t n = 0; n < position; ++n) {
        const int16_t next = rf_step(&catalogue, key, RF_NEXT);
        if (next != RF_OK) {
            Note_Catalogue_Damage(next);
            read_error("Error in Read_Data seeking NEXT");
            return false;
        }
    }
    return true;
}

}  // namespace

bool grid_reads_held = false;

void Read_Data(int32_t position) {
    if (!Catalogue_Is_Open() || grid.count == 0 || grid_reads_held) return;
    if (position > grid.count) position = grid.count;
    const int16_t key = grid.column_field[0];
    // The position is reached in one call where the index can tell it; otherwise by stepping.
    const int16_t positioned = rf_position(&catalogue, key, position);
    if (positioned != RF_OK) {
        Note_Catalogue_Damage(positioned);
        if (!step_to(key, position)) {
            blank_rows_from(0);
            return;
        }
    }
    const int32_t rows = grid.last - grid.top;
    for (int32_t j = 0; j <= rows && j < GRID_ROWS; ++j) {
        Point_Fields_At(&grid.rows[j]);
        const int16_t read = rf_read(&catalogue, book_fields);
        if (read != RF_OK) {
            Note_Catalogue_Damage(read);
            blank_rows_from(j);
            read_error("Error in Read_Data reading");
            return;
        }
        if (j == rows) break;
        const int16_t next = rf_step(&catalogue, key, RF_NEXT);
        if (next != RF_OK) {
            // The rows shown never pass the last book counted: a step that fails before them has
            // met damage (a step into a damaged leaf ends as the end of the index does), and is
            // shown where it is.
            blank_rows_from(j + 1);
            Note_Catalogue_Damage(next == RF_NOT_FOUND ? int16_t{RF_TREE_DAMAGED} : next);
            read_error("Error in Read_Data seeking NEXT");
            return;
        }
    }
}

void Refresh_Grid() {
    if (grid_window == nullptr || !is_window(grid_window)) return;
    const Rect area{0, GRID_TOP, grid.client.right, grid.client.bottom};
    invalidate_rect(grid_window, &area, true);
    // The record counter lies in the strip above; its numbers change with every repositioning.
    const Rect strip{0, 0, grid.client.right, GRID_TOP};
    invalidate_rect(grid_window, &strip, true);
}

void Grid_Reposition() {
    Compute_Layout();
    if (Window* main = Grid_Main_Window()) set_scroll_pos(main, SB_VERT, grid.top, true);
    Read_Data(grid.top);
    Refresh_Grid();
}

void Measure_Grid_Font(DeviceContext* dc) {
    Font* font = grid_font_chosen ? create_font(&grid_font) : nullptr;
    Font* old = select_font(dc, font);
    get_text_metrics(dc, &grid.metrics);
    select_font(dc, old);
    if (font != nullptr) delete_font(font);
}
