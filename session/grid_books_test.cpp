// The grid over a large catalogue of real books, and a read failure met while painting.
#include <algorithm>
#include <fstream>
#include <sstream>

#include "books/book_csv.h"
#include "books/csv.h"
#include "platform/dos/dos.h"
#include "session/grid_fixture.h"

namespace {

// Builds `name` from the project's 10,000 real books (over-long fields cut as an import would) and
// returns their titles in key order.
std::vector<std::string> make_real_catalogue(const char* name) {
    std::ifstream in(SHELFLOG_TEST_DATA "/goodbooks-10k.csv", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::string csv = text.str();
    std::vector<std::string> titles;
    RecordFile file{};
    char work[CATALOGUE_WORK_SIZE];
    std::remove(name);
    if (rf_create(&file, name, work, CATALOGUE_WORK_SIZE) != RF_OK) return titles;
    Point_Fields_At(&current_book);
    CsvReader reader = Csv_Open(csv);
    std::vector<std::string> fields;
    long line = 0;
    while (Csv_Next_Row(reader, fields, line) == CSV_ROW) {
        if (Book_Csv_Is_Header(fields)) continue;
        const BookImportResult result = Book_From_Csv(fields, BookImportOptions{true, false}, current_book);
        if (result.refused) continue;
        if (rf_add(&file, book_fields) != RF_OK) break;
        titles.push_back(current_book.title);
    }
    rf_close(&file);
    std::sort(titles.begin(), titles.end());   // unsigned bytes, as the keys compare
    return titles;
}

TEST_F(GridTest, TenThousandRealBooksOpenInTitleOrderAndEndReachesTheLast) {
    const std::vector<std::string> titles = make_real_catalogue("goodbooks.db");
    ASSERT_EQ(titles.size(), 10000u);
    run_dialog(Open_Catalogue, [](Window* dialog) {
        set_dlg_item_text(dialog, IDC_OPEN_NAME, "goodbooks");
        test_click(get_dlg_item(dialog, IDC_OPEN_LOAD));
    });
    std::vector<DrawOp> ops = paint();
    EXPECT_TRUE(has_text(ops, "00001", grid.counter_x[0], COUNTER_Y, rgb(0, 0, 255)));
    EXPECT_TRUE(has_text(ops, "10000", grid.counter_x[1], COUNTER_Y, rgb(0, 0, 255)));
    std::vector<std::string> shown = column_texts(ops, column_x(0));
    ASSERT_EQ(shown.size(), static_cast<size_t>(grid.last - grid.top + 1));
    EXPECT_TRUE(std::equal(shown.begin(), shown.end(), titles.begin()));
    save_window_png(window, build_file("grid_books.png").c_str());

    test_key(nullptr, VK_NEXT);
    EXPECT_EQ(first_row(), titles[static_cast<size_t>(grid.page)]);

    test_key(nullptr, VK_END);
    ops = paint();
    shown = column_texts(ops, column_x(0));
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), titles.back());
    EXPECT_EQ(static_cast<int32_t>(shown.size()), grid.page - 1);
    EXPECT_EQ(grid.top + grid.highlight, 9999);
    EXPECT_TRUE(has_text(ops, "10000", grid.counter_x[0], COUNTER_Y, rgb(0, 0, 255)));
    const int y = R() * (grid.highlight + 1) + H() + 2 * L() + 32;
    EXPECT_EQ(count_lines(ops, 0, y, grid.client.right, y, rgb(255, 0, 0), 2), 1) << "the last row highlighted";
    save_window_png(window, build_file("grid_books_end.png").c_str());
}

TEST_F(GridTest, AReadFailureWhilePaintingIsShownOnceThePaintHasEnded) {
    make_numbered_catalogue("six_hundred.db", 600);
    open("six_hundred.db");
    grid.top = 590;
    msgbox_set_auto_answer(false);
    std::string text, caption;
    std::vector<DrawOp> drawn_before_the_box;
    when_modal([&](Window* dialog) {
        if (dialog != nullptr) return;
        modal_message_box_text(&text, &caption);
        drawn_before_the_box = draw_recording_stop();
        dos_fault_clear();
        press_message_box_button(IDOK);
    });
    DosFaultPlan plan;
    plan.call = DOS_CALL_READ;
    plan.nth = 1;
    plan.and_later = true;
    dos_fault_plan(plan);
    draw_recording_start();
    invalidate_rect(controls_bar, nullptr, true);
    update_window(controls_bar);
    process_pending_messages();
    dos_fault_clear();
    if (caption.empty()) draw_recording_stop();
    EXPECT_EQ(caption, "READ ERROR!");
    // The position is reached without reading the books before it (its leaf is cached since the
    // count at the open): the first read the fault meets is a row's.
    EXPECT_EQ(text, "Error in Read_Data reading");
    // The paint had drawn everything, the counter last, when the box came up.
    EXPECT_TRUE(has_text(drawn_before_the_box, "00591", grid.counter_x[0], COUNTER_Y, rgb(0, 0, 255)));
    EXPECT_TRUE(has_text(drawn_before_the_box, "Title", L() + 1, 32, rgb(0, 0, 255)));
}

// A position the sort key does not reach (a count larger than the catalogue) is the failing step
// after the first.
TEST_F(GridTest, APositionPastTheLastBookIsTheFailingNextStep) {
    make_numbered_catalogue("sixty.db", 60);
    open("sixty.db");
    grid.count = 70;
    grid.top = 65;
    msgbox_set_auto_answer(false);
    std::string text, caption;
    when_modal([&](Window* dialog) {
        if (dialog != nullptr) return;
        modal_message_box_text(&text, &caption);
        press_message_box_button(IDOK);
    });
    invalidate_rect(controls_bar, nullptr, true);
    update_window(controls_bar);
    process_pending_messages();
    EXPECT_EQ(caption, "READ ERROR!");
    EXPECT_EQ(text, "Error in Read_Data seeking NEXT");
}

}  // namespace
