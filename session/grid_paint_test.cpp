#include "session/grid_fixture.h"

namespace {

// The colours expected by default: black for rules, red for the highlight, blue for the header and
// the counter.
constexpr Color BLACK = rgb(0, 0, 0);
constexpr Color RED = rgb(255, 0, 0);
constexpr Color BLUE = rgb(0, 0, 255);

TEST_F(GridTest, PaintsRulesHeaderRowsHighlightAndCounter) {
    open_six();
    const std::vector<DrawOp> ops = paint();
    const int right = grid.client.right;
    // With a height of 0 the expected coordinates below would mean nothing, and the window must be
    // tall enough for all six rows.
    ASSERT_GT(H(), 0);
    ASSERT_EQ(grid.count, 6);
    ASSERT_EQ(grid.last, 5);

    // Rules: the top rule, the header rule, one under each of the six rows.
    EXPECT_EQ(count_lines(ops, 0, 30, right, 30, BLACK, 2), 1);
    EXPECT_EQ(count_lines(ops, 0, H() + 2 * L() + 32, right, H() + 2 * L() + 32, BLACK, 2), 1);
    for (int i = 0; i < 6; ++i) {
        // With H 16, L 0 and R 18 the rules lie at 66, 84 and so on to 156, which is also where
        // the borders end.
        const int y = 2 * H() + 4 * L() + 34 + i * R();
        EXPECT_EQ(count_lines(ops, 0, y, right, y, BLACK, 2), 1) << "rule under row " << i;
    }
    const int bottom = 2 * H() + 4 * L() + 34 + 5 * R();
    EXPECT_EQ(count_lines(ops, 0, 30, 0, bottom, BLACK, 2), 1) << "left border down to the last rule";

    // Header texts in the header colour at each column's x, separators just before the next column.
    const char* titles[] = {"Title", "First", "Last", "Pub.", "Subject", "Page", "Location"};
    // Only columns that fit the window are drawn, so the loop stops at last_column and not at the
    // end of titles.
    for (int j = 0; j <= grid.last_column; ++j) {
        EXPECT_TRUE(has_text(ops, titles[j], column_x(j), 32, BLUE)) << titles[j];
        const int x = column_x(j + 1) - L() - 1;
        EXPECT_EQ(count_lines(ops, x, 30, x, bottom, BLACK, 2), 1) << "separator after " << titles[j];
    }

    // Rows in title order, each field in its colour: title, first name, last name, publisher.
    const char* order[] = {"Anna Karenina", "Dune", "Emma", "Ivanhoe", "Middlemarch", "Walden"};
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(has_text(ops, order[i], column_x(0), row_y(i), rgb(50, 50, 0))) << i;
    // Row 1 is "Dune", second in title order, so its author and publisher are expected there.
    EXPECT_TRUE(has_text(ops, "Frank", column_x(1), row_y(1), rgb(0, 100, 200)));
    EXPECT_TRUE(has_text(ops, "Herbert", column_x(2), row_y(1), rgb(0, 155, 0)));
    if (grid.last_column >= 3) {
        EXPECT_TRUE(has_text(ops, "Chilton", column_x(3), row_y(1), rgb(90, 90, 90)));
    }

    // The highlight on the first row, and the counter.
    EXPECT_EQ(count_lines(ops, 0, H() + 2 * L() + 32, right, H() + 2 * L() + 32, RED, 2), 1);
    EXPECT_EQ(count_lines(ops, 0, R() + H() + 2 * L() + 32, right, R() + H() + 2 * L() + 32, RED, 2), 1);
    EXPECT_TRUE(has_text(ops, "00001", grid.counter_x[0], COUNTER_Y, BLUE));
    EXPECT_TRUE(has_text(ops, "00006", grid.counter_x[1], COUNTER_Y, BLUE));
}

TEST_F(GridTest, EmptyCatalogueDrawsNoRowsNoHighlightAndNoRuleUnderTheFirstRow) {
    make_catalogue("empty.db", {});
    open("empty.db");
    const std::vector<DrawOp> ops = paint();
    const int right = grid.client.right;
    EXPECT_EQ(grid.count, 0);
    EXPECT_EQ(count_lines_in(ops, RED), 0);
    // Where the first row's rule would lie; Paint_Grid draws it only when there are books.
    const int under_first = 2 * H() + 4 * L() + 34;
    EXPECT_EQ(count_lines(ops, 0, under_first, right, under_first, BLACK, 2), 0);
    EXPECT_TRUE(column_texts(ops, column_x(0)).empty());
    // The border stops at the header rule; the counter says there is nothing.
    EXPECT_EQ(count_lines(ops, 0, 30, 0, H() + 2 * L() + 32, BLACK, 2), 1);
    EXPECT_TRUE(has_text(ops, "00000", grid.counter_x[0], COUNTER_Y, BLUE)) << "no book is the first";
    EXPECT_TRUE(has_text(ops, "00000", grid.counter_x[1], COUNTER_Y, BLUE));

    // Keys and scrolling do nothing.
    test_key(nullptr, VK_DOWN);
    test_key(nullptr, VK_END);
    // Grid_VScroll must return at once on a count of 0: Grid_Scroll_Down_One would otherwise set
    // top to count - 1, that is -1.
    send_message(window, WM_VSCROLL, SB_LINEDOWN, 0);
    send_message(window, WM_VSCROLL, SB_THUMBPOSITION, 3);
    EXPECT_EQ(grid.top, 0);
    EXPECT_EQ(grid.highlight, 0);
}

TEST_F(GridTest, NoCatalogueOpenDrawsTheHeaderAlone) {
    const std::vector<DrawOp> ops = paint();
    // The first column's x as Paint_Grid sets it, the leading plus 1. The header needs no
    // catalogue, while rows and counter do.
    EXPECT_TRUE(has_text(ops, "Title", L() + 1, 32, BLUE));
    EXPECT_TRUE(column_texts(ops, column_x(0)).empty());
    for (const DrawOp& op : ops) EXPECT_FALSE(op.kind == DrawOp::Text && op.y1 == 4) << "no counter: " << op.text;
}

TEST_F(GridTest, TheGridFollowsTheMainWindowAsItGrowsAndShrinks) {
    make_numbered_catalogue("forty.db", 40);
    open("forty.db");
    const Rect frame = get_window_rect(window);
    const int rows_before = grid.last - grid.top + 1;
    const int16_t columns_before = grid.last_column;
    struct Case {
        const char* name;
        int width, height;
    } const cases[] = {
        {"larger", frame.width() + 300, frame.height() + 200},
        {"smaller", frame.width() - 200, frame.height() - 150},
    };
    // Both sizes are taken from the original frame, so the second case shrinks the window below
    // its starting size and not merely back to it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        move_window(window, frame.left, frame.top, c.width, c.height, true);   // no call to the bar
        process_pending_messages();
        const std::vector<DrawOp> ops = paint();
        const Rect client = get_client_rect(window);
        EXPECT_EQ(get_window_rect(controls_bar).width(), client.width()) << "the bar fills the client area";
        EXPECT_EQ(get_window_rect(controls_bar).height(), client.height());
        // As many rows as fit below the header, and the columns that fit across.
        const int rows = grid.last - grid.top + 1;
        // This estimate also counts a row cut off by the bottom edge, which Compute_Layout leaves
        // out, hence the tolerance of 1. With H 16, L 0 and a height of 400 it gives (400 - 50) /
        // 18 + 1 = 20, where the layout shows 19.
        const int fit = (client.height() - row_y(0)) / R() + 1;
        EXPECT_NEAR(rows, std::min(fit, 40), 1);
        EXPECT_EQ(column_texts(ops, column_x(0)).size(), static_cast<size_t>(rows));
        const std::string last_row = numbered_title(rows);
        EXPECT_TRUE(has_text(ops, last_row, column_x(0), row_y(rows - 1), rgb(50, 50, 0))) << "drawn where the bar now reaches";
        if (c.width > frame.width()) {
            EXPECT_GT(rows, rows_before);
            // The extra width need not be enough for another column, so an equal number is
            // accepted.
            EXPECT_GE(grid.last_column, columns_before);
            EXPECT_EQ(window_pixel(controls_bar, 0, row_y(rows - 1) + H() / 2), rgb(0, 0, 0))
                << "the left border is drawn down to the last row";
        } else {
            EXPECT_LT(rows, rows_before);
        }
    }
}

TEST_F(GridTest, EachCellIsClippedToItsColumn) {
    // Forty W are wider than forty average characters: the title runs on past its column unless
    // clipped, over the short first name beside it.
    make_catalogue("wide.db", {{std::string(40, 'W'), "Le", "Al", "Pub", "Subject", "0100", "Here"}});
    open("wide.db");
    paint();
    ASSERT_GT(grid.last_column, 1);
    DeviceContext* dc = get_dc(controls_bar);
    const int first_name = get_text_extent(dc, "Al", -1);
    release_dc(controls_bar, dc);
    const int separator = column_x(2) - L() - 1;
    int ink = 0;
    // Samples every third pixel between the end of "Al" and the separator, keeping 2 pixels away
    // from both, at half the row's height. Ink found there can only have run over from the title.
    for (int x = column_x(1) + first_name + 2; x < separator - 2; x += 3) {
        ink += window_pixel(controls_bar, x, row_y(0) + H() / 2) != rgb(255, 255, 255);
    }
    EXPECT_EQ(ink, 0) << "nothing of the title reaches into the First column";
    // Without this, a bar that drew nothing at all would pass the check above.
    EXPECT_NE(window_pixel(controls_bar, column_x(0) + 2, row_y(0) + H() / 2), rgb(255, 255, 255)) << "the title is drawn";
}

// A window of any height is filled with rows (a maximised window on a large screen shows far more
// than 33), and End still shows the last book highlighted.
TEST_F(GridTest, ATallWindowIsFilledWithRows) {
    make_numbered_catalogue("tall.db", 400);
    open("tall.db");
    Rect frame = get_window_rect(window);
    move_window(window, frame.left, frame.top, frame.width(), 3000, true);
    move_window(controls_bar, 0, 0, get_client_rect(window).right, get_client_rect(window).bottom, true);
    process_pending_messages();
    const std::vector<DrawOp> ops = paint();
    ASSERT_GT(grid.client.bottom, 0);
    const int32_t rows = grid.last - grid.top + 1;
    EXPECT_GT(rows, 100);
    // Every row the window holds whole: the next one's rule would pass the bottom edge.
    EXPECT_GT(H() + 2 * L() + 34 + rows * R() + R(), grid.client.bottom);
    const std::vector<std::string> titles = column_texts(ops, column_x(0));
    ASSERT_EQ(titles.size(), static_cast<size_t>(rows));
    EXPECT_EQ(titles.back(), numbered_title(rows));
    EXPECT_GT(grid.page, 100);

    test_key(nullptr, VK_END);
    const std::vector<DrawOp> at_end = paint();
    EXPECT_EQ(grid.last, 399);
    EXPECT_EQ(grid.top + grid.highlight, 399);
    EXPECT_EQ(column_texts(at_end, column_x(0)).back(), numbered_title(400));
}

}  // namespace

namespace {

TEST(GridLayout, LastAndPageFollowTheWindowInThirtyTwoBits) {
    struct Case {
        const char* name;
        int32_t count, top;
        int bottom;
        int32_t want_last, want_page;
    } cases[] = {
        // H 16, L 0: rows every 18 pixels from y = 50.
        // The rule under row n lies at y = 66 + 18n; a row counts when that rule fits whole.
        {"far past 32767", 40000, 35000, 400, 35018, 19},
        {"a row cut off by the bottom edge is not shown", 100, 0, 121, 2, 3},
        {"a row whose rule just fits is shown", 100, 0, 122, 3, 3},
        {"near the end of a big catalogue", 40000, 39990, 400, 39999, 19},
        {"a window with no room for a row", 100, 0, 40, 0, 1},
        {"a tall window", 1000, 0, 3000, 162, 163},
        {"a window taller than the rows buffer", 1000, 0, 9000, GRID_ROWS - 1, GRID_ROWS - 1},
        {"no books", 0, 0, 400, 0, 1},
    };
    const GridState saved = grid;
    for (const Case& c : cases) {
        grid.metrics = TextMetrics{16, 13, 3, 0, 0, 8, 16};
        grid.client = Rect{0, 0, 600, c.bottom};
        grid.count = c.count;
        grid.top = c.top;
        grid.left_column = 0;
        Compute_Layout();
        EXPECT_EQ(grid.last, c.want_last) << c.name;
        EXPECT_EQ(grid.page, c.want_page) << c.name;
    }
    grid = saved;
}

TEST_F(GridTest, TheRecordCounterNumbersStandClearOfItsLabels) {
    // Widths as the bar's font draws them: each number starts after its label's text and the
    // "of.." label after the first number, with room for six digits (a full catalogue holds more
    // than 100,000 books), and the counter ends before the Add button.
    make_numbered_catalogue("many.db", 10);
    open("many.db");
    const std::vector<DrawOp> ops = paint();
    DeviceContext* dc = get_dc(controls_bar);
    const int record_width = get_text_extent(dc, "Record :", -1);
    const int of_width = get_text_extent(dc, "of..", -1);
    const int widest = get_text_extent(dc, "888888", -1);
    release_dc(controls_bar, dc);
    auto left_of = [](int id) {
        return get_window_rect(get_dlg_item(controls_bar, id)).left - get_window_rect(controls_bar).left;
    };
    const DrawOp* position = nullptr;
    const DrawOp* count = nullptr;
    for (const DrawOp& op : ops) {
        if (op.kind == DrawOp::Text && op.y1 == COUNTER_Y && op.text == "00001") position = &op;
        if (op.kind == DrawOp::Text && op.y1 == COUNTER_Y && op.text == "00010") count = &op;
    }
    ASSERT_NE(position, nullptr);
    ASSERT_NE(count, nullptr);
    EXPECT_GT(position->x1, left_of(IDC_BAR_RECORD_LABEL) + record_width);
    EXPECT_GT(left_of(IDC_BAR_OF_LABEL), position->x1 + widest);
    EXPECT_GT(count->x1, left_of(IDC_BAR_OF_LABEL) + of_width);
    EXPECT_LT(count->x1 + widest, left_of(IDC_BAR_ADD)) << "and the counter ends before the Add button";
}

}  // namespace
