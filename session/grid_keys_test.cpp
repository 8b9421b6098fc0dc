/*
 * Drives the grid with keys, wheel, scroll messages and clicks, and compares its state and
 * recorded drawing with worked-out values. GridMoveTest opens a numbered catalogue in which a
 * title gives the book's position, so a wrong row shows up in the drawn text. Its table tests
 * place top and highlight, send one input, then check both along with the first row drawn. The
 * mouse test opens six books instead, which leaves room to click below the last row.
 */
#include "session/grid_fixture.h"

namespace {

// More than the GRID_ROWS (33) the row buffer holds, so the grid cannot show the whole catalogue
// and has to scroll.
constexpr int BOOKS = 100;

class GridMoveTest : public GridTest {
protected:
    void SetUp() override {
        GridTest::SetUp();
        make_numbered_catalogue("hundred.db", BOOKS);
        open("hundred.db");
        // This is also the highlight offset of the lowest row: with rows 0 to 20 shown it is 20,
        // not 21.
        visible = grid.last - grid.top;   // rows below the first one
        ASSERT_GT(visible, 3);
        // With a page of at least 2, Page Down from position 97 reaches 99, and the highlight
        // expected after End, page - 2, is not negative.
        ASSERT_GT(grid.page, 1);
    }
    // Writes the state directly, with no clamping, so a case can start anywhere. The scroll box
    // has to be set too, since some tests compare it with top afterwards. The paint reads the rows
    // from the new top and clears dialog_shown, which would otherwise make Grid_Key ignore the
    // next key.
    void place(int32_t top, int32_t highlight) {
        grid.top = top;
        grid.highlight = highlight;
        set_scroll_pos(window, SB_VERT, top, true);
        paint();
    }
    // The book the grid highlights, by its number in title order (1-based).
    int32_t highlighted() const { return grid.top + grid.highlight + 1; }
    int32_t visible = 0;
};

TEST_F(GridMoveTest, KeysMoveTopAndHighlightWhicheverControlHasTheFocus) {
    set_focus(get_dlg_item(controls_bar, 10028));   // the QuickSearch box
    const int32_t page = grid.page;
    // Page Down near the end starts at top 97 with highlight 2; the new top is held at 99, where
    // one book remains, so the highlight drops to 0. End puts top at 100 - page + 1, and the last
    // book, position 99, is then page - 2 rows below it.
    struct Case {
        const char* name;
        int32_t top, highlight;
        uint16_t key;
        int32_t want_top, want_highlight;
    } cases[] = {
        {"Down in the rows", 0, 2, VK_DOWN, 0, 3},
        {"Down at the last visible row scrolls", 0, visible, VK_DOWN, 1, visible},
        {"Down at the last book", BOOKS - 1, 0, VK_DOWN, BOOKS - 1, 0},
        {"Up in the rows", 4, 3, VK_UP, 4, 2},
        {"Up at the first row scrolls", 5, 0, VK_UP, 4, 0},
        {"Up at the first book", 0, 0, VK_UP, 0, 0},
        {"Page Down", 0, 1, VK_NEXT, page, 1},
        {"Page Down near the end", BOOKS - 3, 2, VK_NEXT, BOOKS - 1, 0},
        {"Page Up", 3, 1, VK_PRIOR, 0, 1},
        {"Home", 50, 4, VK_HOME, 0, 0},
        {"End", 0, 0, VK_END, BOOKS - page + 1, page - 2},
    };
    for (const Case& c : cases) {
        place(c.top, c.highlight);
        test_key(nullptr, c.key);
        EXPECT_EQ(grid.top, c.want_top) << c.name;
        EXPECT_EQ(grid.highlight, c.want_highlight) << c.name;
        EXPECT_EQ(get_scroll_pos(window, SB_VERT), grid.top) << c.name;
        // first_row repaints and reads the drawn text, so this also catches rows that do not match
        // grid.top.
        EXPECT_EQ(first_row(), numbered_title(grid.top + 1)) << c.name;
    }
    // End shows the last books with the last one highlighted.
    place(0, 0);
    test_key(nullptr, VK_END);
    paint();
    // The page size cancels out: (101 - page) + (page - 2) + 1 = 100.
    EXPECT_EQ(highlighted(), BOOKS);
}

TEST_F(GridMoveTest, TheWheelScrollsThreeBooksANotchAsTheScrollBarArrowsDo) {
    // A notch is an angle of 120 and moves top by three, with the highlight moving the opposite
    // way: from top 0 and highlight 4, position 4 becomes top 3 and highlight 1. In the last case
    // one book is left above, so top moves by one instead of three.
    struct Case {
        const char* name;
        int32_t top, highlight;
        int angle;
        int32_t want_top, want_highlight;
    } const cases[] = {
        {"one notch towards the user", 0, 4, -120, 3, 1},
        {"two notches away from the user", 10, 0, 240, 4, 6},
        {"at the first book", 1, 0, 120, 0, 1},
    };
    for (const Case& c : cases) {
        place(c.top, c.highlight);
        // The wheel turns over the bar, yet the scroll box checked below belongs to the main
        // window.
        test_wheel(controls_bar, 40, row_y(2), c.angle);
        EXPECT_EQ(grid.top, c.want_top) << c.name;
        EXPECT_EQ(grid.highlight, c.want_highlight) << c.name << ": the highlighted book stays highlighted";
        EXPECT_EQ(get_scroll_pos(window, SB_VERT), grid.top) << c.name;
        EXPECT_EQ(first_row(), numbered_title(grid.top + 1)) << c.name;
    }
}

TEST_F(GridMoveTest, DownRedrawsHighlightAndCounterAtOnce) {
    // No paint is forced while recording, so the operations are those the key press itself brings
    // about.
    draw_recording_start();
    test_key(nullptr, VK_DOWN);
    const std::vector<DrawOp> ops = draw_recording_stop();
    const int right = grid.client.right;
    // The highlight on row 0 has lines at old_y and one pitch lower; on row 1 they are one and two
    // pitches lower. With H = 16 and L = 0 the pitch is 18, so the old top line is at 48 and the
    // new bottom line at 84.
    const int old_y = H() + 2 * L() + 32, new_y = old_y + 2 * R();
    // Erasing means drawing the line again in the grid's own line colour, black, at the
    // highlight's width of 2.
    EXPECT_EQ(count_lines(ops, 0, old_y, right, old_y, rgb(0, 0, 0), 2), 1) << "old top line erased";
    EXPECT_EQ(count_lines(ops, 0, new_y, right, new_y, rgb(255, 0, 0), 2), 1) << "new bottom line drawn";
    EXPECT_TRUE(has_text(ops, "00002", grid.counter_x[0], COUNTER_Y, rgb(0, 0, 255)));
    EXPECT_TRUE(has_text(ops, "00100", grid.counter_x[1], COUNTER_Y, rgb(0, 0, 255)));
}

TEST_F(GridMoveTest, DownKeepsTheHighlightOnARowTheWindowShowsWhole) {
    // Window heights that cut the row below the last whole one at different depths, or not at all:
    // walking down past the bottom scrolls, and the highlighted book stays in sight.
    const Rect frame = get_window_rect(window);
    // The step is a quarter of the row pitch, but at least 1 so that the loop ends. A pitch of 18
    // tries 0, 4, 8, 12 and 16 extra pixels.
    for (int extra = 0; extra < R(); extra += std::max(1, R() / 4)) {
        SCOPED_TRACE(extra);
        // The height is based on the frame measured before the loop, so the extra pixels do not
        // add up from pass to pass.
        move_window(window, frame.left, frame.top, frame.width(), frame.height() + extra, true);
        process_pending_messages();
        place(0, 0);
        for (int i = 0; i < 40; ++i) test_key(nullptr, VK_DOWN);
        const std::vector<DrawOp> ops = paint();
        EXPECT_EQ(highlighted(), 41);
        // Without a scroll the check against the window's bottom would prove nothing.
        EXPECT_GT(grid.top, 0);
        // Taken from the window itself, because the bottom kept in grid.client is lowered to the
        // last rule.
        const int bottom = get_client_rect(window).bottom;
        int lowest = 0;
        for (const DrawOp& op : ops) {
            // Red is the highlight's colour, so the largest y found is that of its lower line.
            if (op.kind == DrawOp::Line && op.color == rgb(255, 0, 0)) lowest = std::max(lowest, op.y1);
        }
        EXPECT_EQ(lowest, R() * (grid.highlight + 1) + H() + 2 * L() + 32);
        EXPECT_LE(lowest + GRID_LINE_WIDTH, bottom) << "the highlight's lower line is inside the window";
        EXPECT_TRUE(has_text(ops, numbered_title(41), column_x(0), row_y(grid.highlight), rgb(50, 50, 0)));
    }
}

TEST_F(GridMoveTest, KeysAreLeftAloneWhileADialogHasJustBeenShown) {
    dialog_shown = 1;
    // Handed straight to Grid_Key so that the test sees the answer: 0 leaves the key to the
    // control, 1 means the grid took it.
    const Message down{controls_bar, WM_KEYDOWN, VK_DOWN, 0};
    EXPECT_EQ(Grid_Key(down), 0);
    EXPECT_EQ(grid.highlight, 0);
    paint();   // a paint clears the flag
    EXPECT_EQ(dialog_shown, 0);
    EXPECT_EQ(Grid_Key(down), 1);
    EXPECT_EQ(grid.highlight, 1);
    const Message other{controls_bar, WM_KEYDOWN, 'A', 0};
    EXPECT_EQ(Grid_Key(other), 0);
}

TEST_F(GridMoveTest, VerticalScrollCodesMoveTheGrid) {
    const int32_t page = grid.page;
    // Line moves shift the highlight against top so the same book stays highlighted: 0 + 3 becomes
    // 1 + 2. At offset 0 it cannot go higher, so the next book takes over. Page moves keep the
    // offset where the rows allow it, and the thumb sets it to 0.
    struct Case {
        const char* name;
        int32_t top, highlight;
        uint16_t code;
        int position;
        int32_t want_top, want_highlight;
    } cases[] = {
        {"line down keeps the book highlighted", 0, 3, SB_LINEDOWN, 0, 1, 2},
        {"line down at the first row", 0, 0, SB_LINEDOWN, 0, 1, 0},
        {"line down at the last book", BOOKS - 1, 0, SB_LINEDOWN, 0, BOOKS - 1, 0},
        {"line up keeps the book highlighted", 5, 2, SB_LINEUP, 0, 4, 3},
        {"line up at the first book", 0, 2, SB_LINEUP, 0, 0, 2},
        {"page down", 0, 1, SB_PAGEDOWN, 0, page, 1},
        {"page down near the end", BOOKS - 2, 1, SB_PAGEDOWN, 0, BOOKS - 1, 0},
        {"page up", page + 1, 1, SB_PAGEUP, 0, 1, 1},
        {"thumb", 0, 4, SB_THUMBPOSITION, 40, 40, 0},
        {"thumb past the end stops at the last book", 0, 4, SB_THUMBPOSITION, BOOKS, BOOKS - 1, 0},
    };
    for (const Case& c : cases) {
        place(c.top, c.highlight);
        send_message(window, WM_VSCROLL, c.code, c.position);
        EXPECT_EQ(grid.top, c.want_top) << c.name;
        EXPECT_EQ(grid.highlight, c.want_highlight) << c.name;
        EXPECT_EQ(first_row(), numbered_title(grid.top + 1)) << c.name;
    }
    // The real bar's arrow reaches the same handling.
    place(0, 0);
    test_scroll(window, SB_VERT, SB_LINEDOWN);
    EXPECT_EQ(grid.top, 1);
    EXPECT_EQ(get_scroll_pos(window, SB_VERT), 1);
}

TEST_F(GridMoveTest, ThumbTrackShowsThePositionWithoutScrolling) {
    draw_recording_start();
    send_message(window, WM_VSCROLL, SB_THUMBTRACK, 41);
    const std::vector<DrawOp> ops = draw_recording_stop();
    // The tracked position counts from 0 and the counter from 1, so 41 is shown as 42.
    EXPECT_TRUE(has_text(ops, "00042", grid.counter_x[0], COUNTER_Y, rgb(0, 0, 255)));
    EXPECT_EQ(grid.top, 0);
}

TEST_F(GridMoveTest, HorizontalScrollMovesTheLeftColumnWithinItsRange) {
    send_message(window, WM_HSCROLL, SB_LINEDOWN, 0);
    EXPECT_EQ(grid.left_column, 1);
    EXPECT_EQ(get_scroll_pos(window, SB_HORZ), 1);
    std::vector<DrawOp> ops = paint();
    EXPECT_TRUE(has_text(ops, "First", L() + 1, 32, rgb(0, 0, 255)));
    // In this catalogue "First" is both the column's title and the name in each row; the y and the
    // colour tell the two apart.
    EXPECT_TRUE(has_text(ops, "First", L() + 1, row_y(0), rgb(0, 100, 200)));

    send_message(window, WM_HSCROLL, SB_THUMBPOSITION, 6);
    EXPECT_EQ(grid.left_column, 6);
    // Column 6 is the last position, so a page further leaves it in place, as a line up does at
    // column 0 below.
    send_message(window, WM_HSCROLL, SB_PAGEDOWN, 0);
    EXPECT_EQ(grid.left_column, 6);
    ops = paint();
    EXPECT_TRUE(has_text(ops, "Location", L() + 1, 32, rgb(0, 0, 255)));
    EXPECT_EQ(grid.last_column, 6);
    send_message(window, WM_HSCROLL, SB_THUMBPOSITION, 0);
    send_message(window, WM_HSCROLL, SB_LINEUP, 0);
    EXPECT_EQ(grid.left_column, 0);
}

// The dialog hooks are plain function pointers, which a lambda with captures cannot become, so the
// owners are noted in globals.
Window* modify_owner = nullptr;
Window* delete_owner = nullptr;

TEST_F(GridTest, MouseSelectsRowsAndDoubleClicksOpenModifyAndDelete) {
    open_six();
    modify_owner = delete_owner = nullptr;
    grid_modify_dialog = [](Window* owner) { modify_owner = owner; };
    grid_delete_dialog = [](Window* owner) { delete_owner = owner; };

    draw_recording_start();
    test_click_at(controls_bar, 100, row_y(3) + 2);
    std::vector<DrawOp> ops = draw_recording_stop();
    EXPECT_EQ(grid.highlight, 3);
    EXPECT_TRUE(has_text(ops, "00004", grid.counter_x[0], COUNTER_Y, rgb(0, 0, 255)));

    // This is the header rule, one pixel above the first clickable y.
    test_click_at(controls_bar, 100, H() + 2 * L() + 32);   // the header is not a row
    EXPECT_EQ(grid.highlight, 3);
    test_click_at(controls_bar, 100, row_y(1) - 2);   // row 0 ends just above row 1's text
    EXPECT_EQ(grid.highlight, 0);
    // Exactly one pitch below the first clickable y, so the division gives 1; the click a pixel
    // higher gave 0.
    test_click_at(controls_bar, 100, row_y(1) - 1);
    EXPECT_EQ(grid.highlight, 1);

    // A double click below the last row shown selects the last row shown.
    test_click_at(controls_bar, 100, row_y(5) + 3 * R(), false, true);
    // The point lies in row 8, which is brought back to the last book's row, 5.
    EXPECT_EQ(grid.highlight, 5);
    EXPECT_EQ(modify_owner, controls_bar);
    test_click_at(controls_bar, 100, row_y(2) + 1, true, true);
    EXPECT_EQ(grid.highlight, 2);
    EXPECT_EQ(delete_owner, controls_bar);

    // Enter, typed in the QuickSearch box, opens Modify too.
    modify_owner = nullptr;
    set_focus(get_dlg_item(controls_bar, 10028));
    test_key(nullptr, VK_RETURN);
    EXPECT_EQ(modify_owner, controls_bar);
    // The hooks are globals that outlast the test, so they are set back to null for whatever runs
    // next in the same process.
    grid_modify_dialog = nullptr;
    grid_delete_dialog = nullptr;
}

}  // namespace
