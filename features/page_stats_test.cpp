// The page tally: total, average and words on small catalogues.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "features/page_stats.h"
#include "features/stats_fixture.h"
#include "shell/dispatch.h"

namespace {

using PageTallyTest = StatsTallyTest;

// Each case has three books, so the averages show the truncation: 650 / 3 gives 216, and -103 / 3
// gives -34 where rounding down would give -35.
TEST_F(PageTallyTest, TotalAverageAndWords) {
    struct Case {
        const char* what;
        const char* pages[3];
        int64_t total;
        int32_t average;
    } const cases[] = {
        {"plain counts", {"0100", "0250", "0300"}, 650, 216},
        // An empty count is 0 pages but still a book; a negative one lowers the total.
        {"empty and negative", {"", "0400", "-050"}, 350, 116},
        {"all negative", {"-100", "-001", "-002"}, -103, -34},   // truncated toward zero
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one handle and one name, so the handle is closed before the next
        // catalogue is made.
        rf_close(&file);
        make_open_catalogue(&file, work, name,
                            {{"A", "", "", "", "", c.pages[0], ""},
                             {"B", "", "", "", "", c.pages[1], ""},
                             {"C", "", "", "", "", c.pages[2], ""}});
        PageTally t{};
        EXPECT_EQ(Tally_Pages(&file, 3, &t), PAGES_TALLIED);
        EXPECT_EQ(t.total_pages, c.total);
        EXPECT_EQ(t.average, c.average);
        EXPECT_EQ(t.total_words, c.total * 342);
    }
}

// 700 books of 9999 pages make 6999300 pages; times 342 that is 2393760600, above the signed
// 32-bit limit of 2147483647. The total and the average still fit, so only the words need the
// wider type here.
TEST_F(PageTallyTest, WordsBeyondThirtyTwoBitsAreExact) {
    make_open_catalogue(&file, work, name, {});
    // rf_add takes the book through book_fields, so these must point at current_book before the
    // loop fills it.
    Point_Fields_At(&current_book);
    for (int i = 0; i < 700; ++i) {
        std::snprintf(current_book.title, TITLE_SIZE, "Volume %04d", i);
        std::snprintf(current_book.pages, PAGES_SIZE, "9999");
        ASSERT_EQ(rf_add(&file, book_fields), RF_OK);
    }
    PageTally t{};
    EXPECT_EQ(Tally_Pages(&file, 700, &t), PAGES_TALLIED);
    EXPECT_EQ(t.total_pages, 6999300);
    EXPECT_EQ(t.average, 9999);
    EXPECT_EQ(t.total_words, int64_t{2393760600});
}

TEST_F(PageTallyTest, AFailedFirstStepLeavesNoStaleValues) {
    make_open_catalogue(&file, work, name, {{"A", "", "", "", "", "0100", ""}});
    rf_close(&file);
    // Nonzero starting values, so that the zeros expected below can only come from Tally_Pages
    // clearing the tally before its first step, which fails on the closed handle.
    PageTally t{123, 45, 678};
    EXPECT_EQ(Tally_Pages(&file, 1, &t), PAGES_FIRST_STEP_FAILED);
    EXPECT_EQ(t.total_pages, 0);
    EXPECT_EQ(t.average, 0);
    EXPECT_EQ(t.total_words, 0);
}

// ---- The dialog from the menu.

void make_three_books(RecordFile* file, char* work, const std::string& name) {
    make_open_catalogue(file, work, name,
                   {{"A", "", "", "", "", "0100", ""}, {"B", "", "", "", "", "0250", ""}, {"C", "", "", "", "", "0300", ""}});
}

struct PageSeen {
    bool shown = false;
    bool esc_kept_it_open = false;
    std::vector<DrawOp> drawn;
};

// Menu Page Statistics: what the dialog draws, then Esc (which must not close it) and OK.
std::shared_ptr<PageSeen> run_page_stats() {
    // The callback holds its own reference, so the results outlive this function if it runs late.
    auto seen = std::make_shared<PageSeen>();
    // Must be set up before the command is dispatched: that call returns only once the dialog has
    // closed, and it is this callback that closes it.
    when_modal(
        [seen](Window* dialog) {
            // Without a dialog, shown stays false and the recording is left for the end of the
            // function to stop.
            if (dialog == nullptr) return;
            seen->shown = true;
            save_window_png(dialog, build_file("page_stats.png").c_str());
            // Stopped before the key and the click, so that drawn holds nothing they cause to be
            // painted.
            seen->drawn = draw_recording_stop();
            test_key(dialog, VK_ESCAPE);
            seen->esc_kept_it_open = active_modal_dialog() == dialog;
            test_click(get_dlg_item(dialog, IDOK));
        },
        1000);
    // Started before the command, so that the dialog's first painting is recorded.
    draw_recording_start();
    EXPECT_EQ(Dispatch_Command(nullptr, WM_COMMAND, 4028, 0), 1);
    if (!seen->shown) draw_recording_stop();
    return seen;
}

// The value drawn in blue, just right of the labels and level with label `label`.
bool drew_value(const std::vector<DrawOp>& ops, const char* text, int label) {
    const DialogTemplate* page_stats = find_dialog_template("PAGE_STATS");
    int x = 0, y = 0, right = 0;
    for (int i = 0; i < page_stats->item_count; ++i) {
        const DialogItem& item = page_stats->items[i];
        if (item.id == label) {
            Page_Stats_Value_Place(item.x + item.cx + 1, item.y, &x, &y);
            Page_Stats_Value_Place(item.x + item.cx, item.y, &right, &y);
        }
    }
    for (const DrawOp& op : ops) {
        if (op.kind == DrawOp::Text && op.text == text && op.x1 == x && op.x1 > right && op.y1 == y &&
            op.color == rgb(0, 0, 255))
            return true;
    }
    return false;
}

using PageStatsDialog = StatsDialogTest;

TEST_F(PageStatsDialog, ShowsTheThreeValuesInBlueBesideTheirLabels) {
    open(make_three_books);
    auto seen = run_page_stats();
    ASSERT_TRUE(seen->shown);
    EXPECT_TRUE(drew_value(seen->drawn, "650", 102));
    EXPECT_TRUE(drew_value(seen->drawn, "216", 103));
    EXPECT_TRUE(drew_value(seen->drawn, "222300", 104));
    EXPECT_TRUE(seen->esc_kept_it_open);
    EXPECT_TRUE(msgbox_history().empty());

    // Tallied afresh at each opening: one book more.
    Point_Fields_At(&current_book);
    // The tally left the last book it read in current_book; clearing it keeps that book's other
    // fields out of the new one.
    std::memset(&current_book, 0, sizeof current_book);
    std::strcpy(current_book.title, "D");
    std::strcpy(current_book.pages, "0350");
    ASSERT_EQ(rf_add(&catalogue, book_fields), RF_OK);
    // The average divides by grid.count, which adding through the engine does not raise: 1000 / 4
    // is 250, while a count still at 3 would give 333.
    ++grid.count;
    seen = run_page_stats();
    EXPECT_TRUE(drew_value(seen->drawn, "1000", 102));
    EXPECT_TRUE(drew_value(seen->drawn, "250", 103));
    EXPECT_TRUE(drew_value(seen->drawn, "342000", 104));
}

TEST_F(PageStatsDialog, AFailedTallyIsReportedAndShowsZeros) {
    open(make_three_books);
    // This first run leaves 650, 216 and 222300 in page_tally, so the zeros checked later show
    // that the failed tally replaced them.
    run_page_stats();
    // Closes the engine's handle but leaves grid.count alone: Show_Page_Stats has to get past its
    // opening test for the first step to fail.
    rf_close(&catalogue);
    msgbox_clear();
    auto seen = run_page_stats();
    ASSERT_TRUE(seen->shown);
    ASSERT_EQ(msgbox_history().size(), 1u);
    EXPECT_EQ(msgbox_history()[0].text, "Error Seq'ing FIRST in Tally_Page_Stats");
    EXPECT_EQ(msgbox_history()[0].caption, "ERROR");
    EXPECT_EQ(msgbox_history()[0].flags & MB_ICON_MASK, MB_ICONSTOP);
    EXPECT_TRUE(drew_value(seen->drawn, "0", 102));
    EXPECT_TRUE(drew_value(seen->drawn, "0", 103));
    EXPECT_TRUE(drew_value(seen->drawn, "0", 104));
}

}  // namespace
