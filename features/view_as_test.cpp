/*
 * Drives the View By dialog against an open catalogue and checks the grid afterwards. Each test
 * goes through run, which notes the selections the lists opened with and then lets the test pick
 * entries and press a button. The results are read from the grid's fields, widths and titles, and
 * in some tests from the painted texts.
 */
#include "features/view_as.h"

#include "features/field_stats.h"
#include "session/grid_fixture.h"
#include "session/grid_internal.h"

namespace {

class ViewAsTest : public GridTest {
protected:
    void SetUp() override {
        GridTest::SetUp();
        open_six();
    }
    std::vector<int> selections;   // each list's selection when the dialog opened
    // Selections are appended before act touches a control, so they show the view as it was on
    // opening. A test that opens the dialog twice must clear them in between, or it would find 14
    // entries instead of 7.
    intptr_t run(std::function<void(Window*)> act) {
        return run_dialog(View_As, [this, act](Window* dialog) {
            for (int i = 0; i < GRID_COLUMNS; ++i) selections.push_back(combo_get_cur_sel(dialog, IDC_VIEW_FIRST_LIST + i));
            act(dialog);
        });
    }
};

constexpr int PAGE_LABEL = 5;   // "Page" in the lists

TEST_F(ViewAsTest, PageInTheLeftColumnSortsByPageCount) {
    grid.top = 1;   // an ordinal position: the same place in the new order
    EXPECT_EQ(run([](Window* dialog) {
                  test_pick(dialog, IDC_VIEW_FIRST_LIST, PAGE_LABEL);
                  test_click(get_dlg_item(dialog, IDC_VIEW_SET));
              }),
              1);
    EXPECT_EQ(selections, (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(grid.column_field[0], KEY_PAGES);
    EXPECT_EQ(grid.column_width[0], 5);
    EXPECT_STREQ(grid.column_title[0], "Page");
    EXPECT_EQ(grid.column_field[5], KEY_PAGES) << "a field may be shown twice";
    const std::vector<DrawOp> ops = paint();
    EXPECT_TRUE(has_text(ops, "Page", L() + 1, 32, rgb(0, 0, 255)));
    // The values rise because the leftmost column is the sort key; with top at 1, the painting
    // starts at the second record in page order.
    EXPECT_EQ(column_texts(ops, column_x(0)), (std::vector<std::string>{"0412", "0474", "0552", "0864", "0880"}));
    EXPECT_TRUE(has_text(ops, "0412", column_x(0), row_y(0), rgb(100, 100, 100)));
    // The Page column has taken the title's place, so the row is recognised by the first name in
    // column 1.
    EXPECT_TRUE(has_text(ops, "Frank", column_x(1), row_y(0), rgb(0, 100, 200))) << "the rest of Dune's row";
}

TEST_F(ViewAsTest, ListsOpenOnTheCurrentViewAndDefaultRestoresIt) {
    grid.top = 0;
    run([](Window* dialog) {
        for (int i = 0; i < GRID_COLUMNS; ++i) test_pick(dialog, IDC_VIEW_FIRST_LIST + i, 0);   // Title everywhere
        test_click(get_dlg_item(dialog, IDC_VIEW_SET));
    });
    std::vector<DrawOp> ops = paint();
    EXPECT_EQ(column_texts(ops, column_x(1)).front(), "Anna Karenina") << "the title again in the second column";
    selections.clear();
    run([](Window* dialog) { test_click(get_dlg_item(dialog, IDC_VIEW_DEFAULT)); });
    // These were noted before Default was pressed, so all seven lists still stand on entry 0, the
    // Title set by the first run.
    EXPECT_EQ(selections, std::vector<int>(GRID_COLUMNS, 0));
    // Field numbers are not list positions: column 1 shows field 3, yet its list opens on entry 1
    // in the standard view.
    const uint8_t start_fields[GRID_COLUMNS] = {1, 3, 2, 4, 5, 6, 7};
    const int16_t start_widths[GRID_COLUMNS] = {40, 15, 15, 15, 25, 5, 25};
    for (int i = 0; i < GRID_COLUMNS; ++i) {
        EXPECT_EQ(grid.column_field[i], start_fields[i]) << i;
        EXPECT_EQ(grid.column_width[i], start_widths[i]) << i;
    }
    ops = paint();
    EXPECT_TRUE(has_text(ops, "First", column_x(1), 32, rgb(0, 0, 255)));
}

// The launcher given to run_dialog takes only the owner window, so the statistics to show are
// handed over here, before each run.
const FieldStats* go_to_stats = nullptr;
intptr_t launch_stats(Window* owner) { return Show_Field_Stats(owner, *go_to_stats); }

TEST_F(ViewAsTest, AfterAStatisticsGoToTheListsShowTheFieldsItArranged) {
    // GO TO on the first line of each statistics dialog, then View By: every list shows the label of
    // the field at its position, the page count's "Pages" column included.
    for (const FieldStats* stats : {&STATS_AUTHOR_LAST, &STATS_SUBJECT, &STATS_LOCATION}) {
        SCOPED_TRACE(stats->template_name);
        go_to_stats = stats;
        run_dialog(launch_stats, [](Window* dialog) {
                       list_set_cur_sel(dialog, IDC_STATS_LIST, 0);
                       test_click(get_dlg_item(dialog, IDC_STATS_GOTO));
                       end_dialog(dialog, IDCANCEL);
                   });
        // Makes sure GO TO has rearranged the grid; otherwise the lists would be compared with a
        // view left from the previous round.
        ASSERT_EQ(grid.column_field[0], stats->key);
        selections.clear();
        // Cancel closes the dialog without writing to the grid, so looking at the lists does not
        // disturb the arrangement.
        run([](Window* dialog) { test_click(get_dlg_item(dialog, IDCANCEL)); });
        ASSERT_EQ(selections.size(), static_cast<size_t>(GRID_COLUMNS));
        for (int i = 0; i < GRID_COLUMNS; ++i) {
            // A list without a selection reports a negative index, which must stop the test before
            // it is used on grid_view_labels below.
            ASSERT_GE(selections[i], 0) << i;
            EXPECT_EQ(grid_view_labels[selections[i]].field, stats->column_field[i]) << i;
        }
    }
}

TEST_F(ViewAsTest, CancelChangesNothing) {
    // The pick changes only the list in the dialog. The grid would take it over on Set, so after
    // Cancel the title is still the sort key, and the result is IDCANCEL instead of 1.
    EXPECT_EQ(run([](Window* dialog) {
                  test_pick(dialog, IDC_VIEW_FIRST_LIST, PAGE_LABEL);
                  test_click(get_dlg_item(dialog, IDCANCEL));
              }),
              IDCANCEL);
    EXPECT_EQ(grid.column_field[0], KEY_TITLE);
    EXPECT_EQ(first_row(), "Anna Karenina");
}

}  // namespace
