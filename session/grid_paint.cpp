// Painting the grid into the Controls bar: rules, header, rows, highlight and record counter.
#include <cstdio>

#include "session/catalogue_file.h"
#include "session/grid.h"
#include "session/grid_internal.h"

namespace {

// The colour slot of each field's text, by key number (0 unused).
constexpr int field_color[GRID_COLUMNS + 1] = {
    0, COLOR_TITLE, COLOR_AUTHOR_LAST, COLOR_AUTHOR_FIRST, COLOR_PUBLISHER, COLOR_SUBJECT, COLOR_PAGES,
    COLOR_LOCATION,
};

int row_pitch() { return Grid_Row_Pitch(); }
int header_rule_y() { return Grid_Header_Rule_Y(); }
int first_row_y() { return Grid_First_Row_Y(); }

// Rows read for display: last - top + 1, never more than the buffer holds.
int32_t rows_shown() {
    // `last` is inclusive, hence the + 1. With no books the layout still gives top 0 and last 0,
    // so this returns 1: test `grid.count` before drawing rows.
    const int32_t rows = grid.last - grid.top + 1;
    return rows > GRID_ROWS ? GRID_ROWS : rows;
}

// The separator right of column position j, and the cell its text is kept inside: from the
// column's text x to just short of the separator's two pixels, one text line high.
int separator_x(int j) { return grid.column_x[j + 1] - grid.metrics.external_leading - 1; }
// Needs `column_x[j + 1]`, so the header loop of Paint_Grid must have placed the next column
// first.
Rect cell_rect(int j, int y) {
    return {grid.column_x[j], y, separator_x(j) - GRID_LINE_WIDTH / 2, y + grid.metrics.height};
}

void line(DeviceContext* dc, int x1, int y1, int x2, int y2) {
    move_to(dc, x1, y1);
    line_to(dc, x2, y2);
}

// The two lines fall exactly on the rules above and below the row. With height 16 and no leading
// the pitch is 18 and the header rule is at 48, so highlight 2 draws at 84 and 102. The pen stays
// selected; the caller puts the old one back.
void highlight_lines(DeviceContext* dc, Color color) {
    select_pen(dc, Pen{PS_SOLID, GRID_LINE_WIDTH, color});
    const int y = row_pitch() * grid.highlight + header_rule_y();
    line(dc, 0, y, grid.client.right, y);
    line(dc, 0, y + row_pitch(), grid.client.right, y + row_pitch());
}

int counter_x(int which) {
    // Zero means Layout_Record_Counter has not measured the labels yet, so the fixed positions
    // serve until then.
    if (grid.counter_x[which] > 0) return grid.counter_x[which];
    return which == 0 ? COUNTER_POSITION_X : COUNTER_COUNT_X;
}

void counter_number(DeviceContext* dc, int x, int32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%05d", static_cast<int>(value));
    set_text_color(dc, COUNTER_COLOR);
    text_out(dc, x, COUNTER_Y, text, -1);
}

}  // namespace

// The order matters: the font gives the metrics, the metrics and client area give the layout, and
// only then are the rows from `top` read and drawn.
void Paint_Grid(DeviceContext* dc) {
    Window* main = Grid_Main_Window();
    grid.client = get_client_rect(main != nullptr ? main : grid_window);

    Font* font = grid_font_chosen ? create_font(&grid_font) : nullptr;
    Font* old_font = select_font(dc, font);
    get_text_metrics(dc, &grid.metrics);
    Compute_Layout();
    Read_Data(grid.top);

    const int leading = grid.metrics.external_leading;
    const int pitch = row_pitch();
    const bool books = Catalogue_Is_Open() && grid.count > 0;

    const Pen old_pen = select_pen(dc, Pen{PS_SOLID, GRID_LINE_WIDTH, grid_colors[COLOR_GRID]});
    line(dc, 0, GRID_TOP, grid.client.right, GRID_TOP);
    int last_rule = header_rule_y();
    line(dc, 0, last_rule, grid.client.right, last_rule);
    if (grid.count > 0) {
        const int under_first = Grid_First_Row_Rule_Y();
        for (int32_t i = 0; i < rows_shown(); ++i) {
            last_rule = under_first + i * pitch;
            line(dc, 0, last_rule, grid.client.right, last_rule);
        }
    }
    // Cuts the shared client area at the last rule so that the left border and the separators end
    // there. Grid_Bar_Paint restores the full height afterwards through Grid_Bar_Init.
    if (last_rule < grid.client.bottom) grid.client.bottom = last_rule;
    line(dc, 0, GRID_TOP, 0, grid.client.bottom);

    grid.column_x[grid.left_column] = leading + 1;
    set_text_color(dc, grid_colors[COLOR_HEADER]);
    for (int j = grid.left_column; j <= grid.last_column; ++j) {
        // Sets the next column's x before cell_rect and separator_x use it. A first column 40
        // characters wide, at 8 pixels each with no leading, starts at 1; the next starts at 322,
        // the separator is at 321 and the text is clipped at 320.
        grid.column_x[j + 1] = grid.column_width[j] * grid.metrics.ave_char_width + grid.column_x[j] + 2 * leading + 1;
        const Rect cell = cell_rect(j, GRID_HEADER_Y);
        ext_text_out(dc, cell.left, cell.top, ETO_CLIPPED, &cell, grid.column_title[j], -1);
        const int x = separator_x(j);
        line(dc, x, GRID_TOP, x, grid.client.bottom);
    }

    if (books) {
        for (int32_t i = 0; i < rows_shown(); ++i) {
            const int y = first_row_y() + i * pitch;
            for (int j = grid.left_column; j <= grid.last_column; ++j) {
                const int field = grid.column_field[j];
                // Fields count from 1. Any other number would index outside the colour table, so
                // its cell stays blank.
                if (field < 1 || field > GRID_COLUMNS) continue;
                set_text_color(dc, grid_colors[field_color[field]]);
                const Rect cell = cell_rect(j, y);
                ext_text_out(dc, cell.left, cell.top, ETO_CLIPPED, &cell, Book_Field(&grid.rows[i], field - 1), -1);
            }
        }
    }

    select_pen(dc, old_pen);
    // The font must be out of the device context before it is deleted. From here on the context's
    // own font is back, the one Layout_Record_Counter measures the counter with.
    select_font(dc, old_font);
    if (font != nullptr) delete_font(font);

    if (Catalogue_Is_Open()) {
        // Drawn after the grid so that the red lines cover the rules. It also clamps the
        // highlight, which the counter then reads; a fresh paint has no old highlight to erase.
        Move_Highlight(dc, 0, false);
        Show_Record_Counter(dc);
    }
}

void Move_Highlight(DeviceContext* dc, int32_t delta, bool erase) {
    if (grid.count == 0) return;
    const Pen old_pen = select_pen(dc, Pen{PS_SOLID, GRID_LINE_WIDTH, grid_colors[COLOR_GRID]});
    // Erasing repaints the old row's two rules in the grid colour, so it must come before
    // `highlight` changes.
    if (erase) highlight_lines(dc, grid_colors[COLOR_GRID]);
    grid.highlight += delta;
    // Upper bound first, then zero: with six rows, 5 + 1 stays at 5 and 0 - 1 stays at 0.
    if (grid.highlight > rows_shown() - 1) grid.highlight = rows_shown() - 1;
    if (grid.highlight < 0) grid.highlight = 0;
    highlight_lines(dc, grid_colors[COLOR_HIGHLIGHT]);
    select_pen(dc, old_pen);
}

void Show_Record_Counter(DeviceContext* dc) {
    // Without books no book is highlighted: the counter reads 00000 of.. 00000.
    counter_number(dc, counter_x(0), grid.count > 0 ? grid.top + grid.highlight + 1 : 0);
    counter_number(dc, counter_x(1), grid.count);
}

// Draws the number only; `top` and the highlight keep their values.
void Show_Tracked_Position(int position) {
    if (grid_window == nullptr) return;
    DeviceContext* dc = get_dc(grid_window);
    if (dc == nullptr) return;
    counter_number(dc, counter_x(0), position + 1);
    release_dc(grid_window, dc);
}

void Layout_Record_Counter(Window* bar) {
    Window* record = get_dlg_item(bar, IDC_BAR_RECORD_LABEL);
    Window* of = get_dlg_item(bar, IDC_BAR_OF_LABEL);
    DeviceContext* dc = record != nullptr && of != nullptr ? get_dc(bar) : nullptr;
    if (dc == nullptr) return;
    // The labels are drawn in the bar's font, which is the DC's own: measure them with it.
    char record_text[16], of_text[16];
    get_window_text(record, record_text, sizeof record_text);
    get_window_text(of, of_text, sizeof of_text);
    const int blank = get_text_extent(dc, " ", 1);
    // "%05d" shows six digits from 100,000 books on, which a full catalogue holds: room for six.
    const int digits = get_text_extent(dc, COUNTER_WIDEST, -1);
    const int of_width = get_text_extent(dc, of_text, -1);
    const int record_end = get_text_extent(dc, record_text, -1);
    release_dc(bar, dc);

    const Rect bar_rect = get_window_rect(bar);
    const Rect record_rect = get_window_rect(record);
    const Rect of_rect = get_window_rect(of);
    // Window rectangles are in screen coordinates, so the bar's origin is subtracted. Each
    // position builds on the one before: a label at 10 with text 50 wide, a blank of 4, digits of
    // 48 and "of.." of 20 give 64, then 116 for the label, then 140.
    grid.counter_x[0] = record_rect.left - bar_rect.left + record_end + blank;
    const int of_x = grid.counter_x[0] + digits + blank;
    move_window(of, of_x, of_rect.top - bar_rect.top, of_width + 1, of_rect.height(), true);
    grid.counter_x[1] = of_x + of_width + blank;
}

void Grid_Bar_Init(Window* bar) {
    dialog_shown = 0;
    grid_window = bar;
    Window* main = Grid_Main_Window();
    grid.client = get_client_rect(main != nullptr ? main : bar);
    // A height of zero means the font was never measured; later calls keep the metrics the last
    // paint left.
    if (grid.metrics.height == 0) {
        if (DeviceContext* dc = get_dc(bar)) {
            Measure_Grid_Font(dc);
            release_dc(bar, dc);
        }
    }
    Compute_Layout();
}

void Grid_Bar_Paint(Window* bar) {
    grid_window = bar;
    PaintInfo info;
    if (DeviceContext* dc = begin_paint(bar, &info)) {
        set_bk_mode(dc, TRANSPARENT);
        grid_painting = true;
        Paint_Grid(dc);
        grid_painting = false;
        end_paint(bar, dc);
    }
    Grid_Bar_Init(bar);
    if (grid_read_error != nullptr) {
        const char* text = grid_read_error;
        // Cleared before the box is shown, because a modal box dispatches messages and a repaint
        // during it would come back here and show the same failure again.
        grid_read_error = nullptr;
        Show_Grid_Read_Error(bar, text);
    }
}
