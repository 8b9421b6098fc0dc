// The catalogue grid: the open catalogue's books, one to a row, painted into the Controls bar below
// its 30-pixel strip, sorted by the field of the leftmost column. The grid keeps no copy of the
// catalogue: every paint steps the sort key from its first entry to `top` and reads the visible rows.
//
// Geometry, in the bar's client pixels (H font height, L external leading, R = H + 2L + 2 row pitch):
//   top rule               y = 30, full width
//   header texts           cell top at y = 32
//   header rule            y = H + 2L + 32
//   row i's text           y = H + 2L + 34 + i * R
//   rule under row 0       y = 2H + 4L + 34 (only with books), then one every R per further row
//   left border            x = 0, from y = 30 down to the last rule
//   column x               x[left_column] = L + 1; x[i + 1] = width[i] * average width + x[i] + 2L + 1
//   column separators      x = x[i + 1] - L - 1, from y = 30 down to the last rule
//   record counter         "%05d" of top + highlight + 1 (0 without books) after "Record :", then the
//                          "of.." label, then "%05d" of count, in blue at y = 4; the x of each number
//                          and of the label follow the bar font's widths (Layout_Record_Counter)
//   highlight              2-pixel lines at y = R * highlight + H + 2L + 32 and one R lower
//   clickable rows         y >= H + 2L + 33; row = (y - H - 2L - 33) / R
#pragma once

#include <cstdint>

#include "books/book_record.h"
#include "platform/win/win.h"
#include "session/dialogs.h"   // dialog_shown: while set, Grid_Key leaves the keys alone

constexpr int GRID_COLUMNS = 7;
constexpr int GRID_ROWS = 256;             // rows the visible-rows buffer holds: a screen's height of rows
constexpr int GRID_TITLE_SIZE = 10;        // a column title, NUL included
constexpr int GRID_COLORS = 11;
constexpr int GRID_TOP = 30;               // the grid starts below the bar's strip of controls
constexpr int GRID_LINE_WIDTH = 2;
constexpr int COUNTER_Y = 4;
constexpr const char* COUNTER_WIDEST = "000000";  // the widest number: a full file holds ~107,000 books
constexpr int COUNTER_POSITION_X = 65;   // where the numbers stand until the bar has been measured
constexpr int COUNTER_COUNT_X = 144;
constexpr Color COUNTER_COLOR = rgb(0, 0, 255);

// Colour slots of grid_colors.
enum : int {
    COLOR_HEADER = 0,
    COLOR_GRID = 1,        // lines, and the erasing of an old highlight
    COLOR_UNUSED = 2,
    COLOR_HIGHLIGHT = 3,
    COLOR_TITLE = 4,
    COLOR_AUTHOR_FIRST = 5,
    COLOR_AUTHOR_LAST = 6,
    COLOR_PUBLISHER = 7,
    COLOR_SUBJECT = 8,
    COLOR_PAGES = 9,
    COLOR_LOCATION = 10,
};

struct GridState {
    int32_t count;           // books in the open catalogue
    int32_t top;             // sort-order position of the book in the first row
    int32_t highlight;       // the highlighted row's offset from the first row
    int32_t last;            // position of the last book read for display (count - 1 at most)
    int32_t page;            // rows moved by Page Up, Page Down and End (at least 1)
    int16_t left_column;     // first column position shown, 0..6
    int16_t last_column;     // last column position painted, 0..6
    uint8_t column_field[GRID_COLUMNS];    // key number shown at each position; [0] is the sort key
    int16_t column_width[GRID_COLUMNS];    // in average character widths
    char column_title[GRID_COLUMNS][GRID_TITLE_SIZE];
    int column_x[GRID_COLUMNS + 1];        // text x of each position, and the end of the last one
    int counter_x[2];                      // x of the record counter's two numbers (0 before layout)
    Rect client;                           // the main window's client area; bottom lowered to the last rule
    TextMetrics metrics;                   // of the grid font
    BookRecord rows[GRID_ROWS];
};

extern GridState grid;
extern Color grid_colors[GRID_COLORS];

// The grid font's description; grid_font_chosen is 0 until the font command or the configuration
// has set it, and until then the device context's default font is used.
extern LogFont grid_font;
extern uint8_t grid_font_chosen;

// The window the grid paints into (the Controls bar) and the main window whose scroll bars move it.
extern Window* grid_window;
Window* Grid_Main_Window();

// Open the Modify or the Delete dialog for the highlighted book, owned by the given window: set by
// the frame at start-up; while null, the key that asks for one does nothing.
extern void (*grid_modify_dialog)(Window* owner);
extern void (*grid_delete_dialog)(Window* owner);

// Start-up values: the default view (columns, widths, titles), the colours, the counters.
void Grid_Set_Default_View();
void Grid_Set_Default_Colors();
void Grid_Reset();
// Everything above and the book field table, as the program starts.
void Grid_Start_Defaults();

// Counts the entries of key 1 into `count`: RF_NOT_FOUND (the end of the key, as a walk ends), or
// the engine's failure with `count` 0.
int16_t Count_Records();
// Forgets the read failures shown and the damage noted, for a catalogue just opened or made.
void Grid_Forget_Read_Errors();
// Recomputes the last column, `last` and `page` from the client rectangle and the font metrics.
void Compute_Layout();
// Reads the books from `position` on into `rows` in the order of the sort key. While
// grid_reads_held is set (a report walks an index and lets the windows paint), it reads nothing and
// the grid paints the rows it last read: a read would move the report's place in its index.
void Read_Data(int32_t position);
extern bool grid_reads_held;
// Asks for the grid (and the record counter beside it) to be painted anew, erased.
void Refresh_Grid();
// Compute_Layout, the vertical scroll box to `top`, Read_Data from `top`, Refresh_Grid.
void Grid_Reposition();
// Both scroll boxes of the main window (when there is one) at their start, the vertical bar ranging
// over the books counted and the horizontal one over the columns.
void Grid_Home_Scroll_Bars();

// Creates the grid font, selects it into `dc`, reads its metrics into grid.metrics and puts the old
// font back.
void Measure_Grid_Font(DeviceContext* dc);

// The bar's paint handling (the dc comes from begin_paint).
void Paint_Grid(DeviceContext* dc);
// Moves the highlight by `delta` rows, without a repaint.
void Move_Highlight(DeviceContext* dc, int32_t delta, bool erase);
void Show_Record_Counter(DeviceContext* dc);
// Places the record counter from the bar font's widths: the first number one blank after the
// "Record :" label's text, the "of.." label one blank after the widest number (COUNTER_WIDEST),
// the second number one blank after that label's text. Done when the bar is made.
void Layout_Record_Counter(Window* bar);

// The Controls bar's messages that belong to the grid.
void Grid_Bar_Init(Window* bar);                  // WM_INITDIALOG, and after every paint
void Grid_Bar_Paint(Window* bar);                 // WM_PAINT: begin, paint, end, then any read error
void Grid_Mouse(Window* bar, uint32_t message, intptr_t lparam);   // WM_LBUTTONDOWN / DBLCLK, WM_RBUTTONDBLCLK

// The main window's scroll messages (they do nothing while no catalogue is open).
void Grid_VScroll(Window* main, uint16_t code, int position);
void Grid_HScroll(Window* main, uint16_t code, int position);

// The message loop's first look at a WM_KEYDOWN: 1 when the grid took it.
int Grid_Key(const Message& message);
