// A catalogue with one damaged leaf, in the title index, an author index or the records: the books
// before the damage show, the error box comes where the damage is, the open says once that the
// catalogue is damaged, and no row shows a book of another place or order.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <vector>

#include "features/quick_search.h"
#include "session/grid_fixture.h"
#include "session/grid_internal.h"

namespace {

constexpr int BOOKS = 400;
constexpr const char* NAME = "damaged.db";

class DamagedCatalogueTest : public GridTest {
protected:
    // Makes the catalogue, then overwrites with 0xEE the leaf that holds position `at` of `index`
    // and returns the position of the first record of that leaf: the books a walk reaches.
    int32_t make_damaged(int16_t index, int32_t at) {
        std::vector<TestBook> books;
        for (int i = 1; i <= BOOKS; ++i) {
            char last[24];
            std::snprintf(last, sizeof last, "Writer%03d", i);   // one author per book, in title order
            books.push_back({numbered_title(i), last, "First", "Pub", "Subject", "0100", "Here"});
        }
        make_catalogue(NAME, books);
        RecordFile file{};
        char work[CATALOGUE_WORK_SIZE];
        EXPECT_EQ(rf_open(&file, NAME, work, CATALOGUE_WORK_SIZE), RF_OK);
        std::vector<int16_t> block_of;
        for (int16_t r = rf_step(&file, index, RF_FIRST); r == RF_OK; r = rf_step(&file, index, RF_NEXT))
            block_of.push_back(file.cursor_block[index]);
        rf_close(&file);
        EXPECT_EQ(static_cast<int>(block_of.size()), BOOKS);
        const int16_t damaged = block_of.at(static_cast<size_t>(at));
        const auto first = std::find(block_of.begin(), block_of.end(), damaged) - block_of.begin();
        EXPECT_GT(first, 0) << "the damage must leave books before it";
        std::fstream f(NAME, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp((static_cast<std::streamoff>(damaged) + 1) * 1024);
        const std::vector<char> junk(1024, static_cast<char>(0xEE));
        f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
        f.close();
        return static_cast<int32_t>(first);
    }
    int damage_notes(const std::vector<std::string>& shown) {
        return static_cast<int>(std::count(shown.begin(), shown.end(),
                                           std::string(DATABASE_ERROR_CAPTION) + "|" + DAMAGED_CATALOGUE_TEXT));
    }
    // The books of the first column the last paint drew, in row order.
    std::vector<std::string> rows() { return column_texts(paint(), column_x(0)); }
};

TEST_F(DamagedCatalogueTest, ADamagedTitleLeafShowsTheBooksBeforeItAndSaysSoOnce) {
    const int32_t reachable = make_damaged(KEY_TITLE, BOOKS / 2);
    open(NAME);
    const std::vector<std::string> at_open = boxes();
    EXPECT_EQ(damage_notes(at_open), 1) << testing::PrintToString(at_open);
    // Counted by stepping: every book before the damage, none after.
    EXPECT_EQ(grid.count, reachable);
    const std::vector<std::string> first = rows();
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first.front(), numbered_title(1));
    // The last book before the damage is shown at the end of the grid, in its place.
    grid.top = reachable - 1;
    grid.highlight = 0;
    Grid_Reposition();
    const std::vector<std::string> end = rows();
    ASSERT_FALSE(end.empty());
    EXPECT_EQ(end.front(), numbered_title(reachable));
    EXPECT_EQ(damage_notes(boxes()), 0);   // said once, at the open
    // QuickSearch past the damage stays where it can: the grid shows books of the title order only.
    last_search_text[0] = '\0';
    set_dlg_item_text(controls_bar, IDC_BAR_SEARCH, "Book 0399");
    process_pending_messages();   // the search runs once the box has shown the text
    const std::vector<std::string> searched = rows();
    for (const std::string& t : searched) EXPECT_EQ(t.rfind("Book ", 0), 0u) << t;
}

TEST_F(DamagedCatalogueTest, ADamagedAuthorLeafShowsTheNewOrderUpToTheDamage) {
    const int32_t reachable = make_damaged(KEY_AUTHOR_LAST, 20);
    open(NAME);
    EXPECT_EQ(grid.count, BOOKS);   // the title index is whole
    boxes();
    // View By Last: the headings and the rows both of the author order, the rows up to the damage.
    Grid_Set_Column(0, GridViewEntry{"Last", KEY_AUTHOR_LAST, 15});
    Grid_Set_Column(2, GridViewEntry{"Title", KEY_TITLE, 40});
    grid.top = 0;
    const std::vector<std::string> shown = rows();
    ASSERT_GE(static_cast<int32_t>(shown.size()), reachable);
    for (int32_t i = 0; i < reachable; ++i) {
        char last[24];
        std::snprintf(last, sizeof last, "Writer%03d", i + 1);
        EXPECT_EQ(shown[static_cast<size_t>(i)], last);
    }
    for (size_t i = static_cast<size_t>(reachable); i < shown.size(); ++i) EXPECT_EQ(shown[i], "") << i;
    const std::vector<std::string> errors = boxes();
    EXPECT_NE(std::find(errors.begin(), errors.end(), "READ ERROR!|Error in Read_Data seeking NEXT"), errors.end())
        << testing::PrintToString(errors);
    // The box came once: the repaint after it does not bring it back.
    paint();
    EXPECT_TRUE(boxes().empty());
    EXPECT_TRUE(catalogue_damaged);
}

TEST_F(DamagedCatalogueTest, ADamagedRecordLeafIsAnErrorAtItsRowsAndNoStaleBooks) {
    const int32_t reachable = make_damaged(RF_DATA_INDEX, BOOKS / 2);
    open(NAME);
    EXPECT_EQ(grid.count, BOOKS);
    boxes();
    // QuickSearch to a book in the damaged leaf: the grid goes there, its rows cannot be read and
    // are shown empty, with the read error; no row keeps a book of the place it came from.
    set_focus(get_dlg_item(controls_bar, IDC_BAR_SEARCH));
    last_search_text[0] = '\0';
    set_dlg_item_text(controls_bar, IDC_BAR_SEARCH, numbered_title(reachable + 1).c_str());
    process_pending_messages();   // the search runs once the box has shown the text
    EXPECT_EQ(grid.top, reachable);
    const std::vector<std::string> shown = rows();
    for (const std::string& t : shown) EXPECT_EQ(t, "");
    const std::vector<std::string> errors = boxes();
    EXPECT_NE(std::find(errors.begin(), errors.end(), "READ ERROR!|Error in Read_Data reading"), errors.end())
        << testing::PrintToString(errors);
    // The rows before the damage still show.
    grid.top = reachable - 3;
    Grid_Reposition();
    const std::vector<std::string> before = rows();
    ASSERT_GE(before.size(), 3u);
    EXPECT_EQ(before[0], numbered_title(reachable - 2));
    EXPECT_EQ(before[2], numbered_title(reachable));
}

}  // namespace
