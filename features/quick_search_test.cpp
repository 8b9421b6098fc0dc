// QuickSearch through the Controls bar's search box: what the user types moves the grid so that the
// first book at or after the text is the first row.
#include "features/quick_search.h"

#include "features/book_dialog_fixture.h"

namespace {

class QuickSearchTest : public BookDialogTest {
protected:
    void SetUp() override {
        BookDialogTest::SetUp();
        add_books({{"Anna", "Tolstoy", "Leo", "", "", "0864", "", ""},
                   {"Dune", "Herbert", "Frank", "", "", "0412", "", ""},
                   {"Dune Messiah", "Herbert", "Frank", "", "", "0256", "", ""},
                   {"Emma", "Austen", "Jane", "", "", "0474", "", ""}});
        search_box = get_dlg_item(bar, IDC_BAR_SEARCH);
        ASSERT_NE(search_box, nullptr);
    }
    // Types into the empty search box one key at a time, as the user does.
    void type(const char* text) {
        set_dlg_item_text(bar, IDC_BAR_SEARCH, "");
        process_pending_messages();   // the search runs once the box has shown the text
        set_focus(search_box);
        test_type(search_box, text);
        process_pending_messages();   // the search runs once the box has shown the text
    }
    std::string box_text() const { return item_text(bar, IDC_BAR_SEARCH); }

    Window* search_box = nullptr;
};

TEST_F(QuickSearchTest, TheFirstBookAtOrAfterTheTypedTextBecomesTheFirstRow) {
    struct Case {
        const char* typed;
        int top, highlight;            // before
        int want_top, want_highlight;  // after
    } const cases[] = {
        {"d", 0, 2, 1, 0},
        {"dune", 0, 0, 1, 0},
        {"dune m", 0, 0, 2, 0},
        {"e", 1, 0, 3, 0},
        {"z", 1, 1, 1, 1},   // past the last title: the grid stays
        {"a", 0, 2, 0, 2},   // already the first row: not even the highlight moves
        {"DU", 1, 2, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        last_search_text[0] = '\0';
        grid.top = c.top;
        grid.highlight = c.highlight;
        type(c.typed);
        EXPECT_EQ(grid.top, c.want_top);
        EXPECT_EQ(grid.highlight, c.want_highlight);
        EXPECT_EQ(box_text(), c.typed);   // the box keeps what was typed
    }
    EXPECT_STREQ(last_search_text, "Du");
}

TEST_F(QuickSearchTest, TypedAccentedLettersAreCapitalisedAsTheAddDialogStoresThem) {
    // Škoda as the Add dialog stores it, and a title kept small as an import may keep it; "\x9A" is
    // š, "\x8A" Š. A capital made by subtracting 32 would search for "zk" and land on "zoo".
    add_books({{"\x8A" "koda Octavia", "Blum", "Jan", "", "", "0100", "", ""},
               {"zoo", "Moss", "Ann", "", "", "0100", "", ""}});
    grid.top = 0;
    grid.highlight = 0;
    type("\x9A" "k");
    EXPECT_STREQ(last_search_text, "\x8A" "k");
    EXPECT_EQ(grid.top, 5);   // Anna, Dune, Dune Messiah, Emma, zoo, then Škoda
    EXPECT_EQ(box_text(), "\x9A" "k");
}

TEST_F(QuickSearchTest, TheGridIsRepaintedFromTheFoundBook) {
    process_pending_messages();
    draw_recording_start();
    type("dune");
    EXPECT_EQ(get_scroll_pos(main_window, SB_VERT), 1);
    process_pending_messages();
    std::vector<std::string> texts;
    for (const DrawOp& op : draw_recording_stop())
        if (op.kind == DrawOp::Text) texts.push_back(op.text);
    auto drawn = [&](const char* t) { return std::find(texts.begin(), texts.end(), t) != texts.end(); };
    EXPECT_TRUE(drawn("Dune"));
    EXPECT_TRUE(drawn("Emma"));
    EXPECT_FALSE(drawn("Anna"));
}

TEST_F(QuickSearchTest, ATitleSharedBySeveralBooksFindsTheFirstOfThem) {
    add_books({{"Dune", "Other", "", "", "", "0001", "", ""}, {"Dune", "Third", "", "", "", "0002", "", ""}});
    type("dune");
    EXPECT_EQ(grid.top, 1);
    EXPECT_EQ(grid.count, 6);
}

TEST_F(QuickSearchTest, ASearchStartsWithALetter) {
    for (int16_t key : {KEY_TITLE, KEY_PAGES}) {
        SCOPED_TRACE(key);
        grid.column_field[0] = static_cast<uint8_t>(key);
        grid.top = 1;
        type("4");
        EXPECT_EQ(box_text(), "");
        EXPECT_STREQ(last_search_text, "");
        EXPECT_EQ(grid.top, 1);
    }
    // Sorted by page count nothing can be found: every count begins with a digit.
    type("e");
    EXPECT_EQ(box_text(), "e");
    EXPECT_EQ(grid.top, 1);
}

TEST_F(QuickSearchTest, TheSortKeyIsSearched) {
    grid.column_field[0] = KEY_AUTHOR_LAST;   // Austen, Herbert, Herbert, Tolstoy
    type("h");
    EXPECT_EQ(grid.top, 1);
    type("tol");
    EXPECT_EQ(grid.top, 3);
}

TEST_F(QuickSearchTest, ATextEqualToTheLastSearchIsNotSearchedAgain) {
    set_dlg_item_text(bar, IDC_BAR_SEARCH, "dune");
    process_pending_messages();   // the search runs once the box has shown the text
    EXPECT_EQ(grid.top, 1);
    EXPECT_STREQ(last_search_text, "Dune");
    grid.top = 0;
    set_dlg_item_text(bar, IDC_BAR_SEARCH, "");       // emptied: nothing moves, nothing forgotten
    process_pending_messages();   // the search runs once the box has shown the text
    EXPECT_EQ(grid.top, 0);
    EXPECT_STREQ(last_search_text, "Dune");
    set_dlg_item_text(bar, IDC_BAR_SEARCH, "Dune");   // as stored: no new search
    process_pending_messages();   // the search runs once the box has shown the text
    EXPECT_EQ(grid.top, 0);
    set_dlg_item_text(bar, IDC_BAR_SEARCH, "dune");   // as typed: searched again
    process_pending_messages();   // the search runs once the box has shown the text
    EXPECT_EQ(grid.top, 1);
}

TEST_F(QuickSearchTest, WithoutACatalogueNothingHappens) {
    Forget_Catalogue();
    type("e");
    EXPECT_EQ(grid.top, 0);
    EXPECT_STREQ(last_search_text, "");
    EXPECT_TRUE(msgbox_history().empty());
}

// Only typing searches. The box keeps its text after a search; the user then moves the grid
// elsewhere (the keys, a GO TO), and the focus leaving the box and coming back to it, as it does
// around every dialog, must not drag the grid back to the old search.
TEST_F(QuickSearchTest, TheFocusComingBackToTheBoxDoesNotSearchAgain) {
    type("dune");
    ASSERT_EQ(grid.top, 1);
    grid.top = 3;
    grid.highlight = 0;
    set_focus(get_dlg_item(bar, IDC_BAR_ADD));
    set_focus(search_box);
    process_pending_messages();
    EXPECT_EQ(grid.top, 3);
    EXPECT_EQ(box_text(), "dune");
    // Typing on searches again.
    test_type(search_box, " m");
    process_pending_messages();   // the search runs once the box has shown the text
    EXPECT_EQ(grid.top, 2);
}

}  // namespace

namespace {

// A typed letter is shown first and searched after: the search waits behind the box's repaint, and
// the notifications of one change search once.
TEST_F(QuickSearchTest, TheLetterShowsBeforeTheSearchRuns) {
    last_search_text[0] = '\0';
    grid.top = 0;
    set_dlg_item_text(bar, IDC_BAR_SEARCH, "d");
    EXPECT_EQ(grid.top, 0) << "not searched yet";
    EXPECT_EQ(item_text(bar, IDC_BAR_SEARCH), "d");
    process_pending_messages();
    EXPECT_EQ(grid.top, 1);
    EXPECT_STREQ(last_search_text, "D");
}

}  // namespace
