// The Delete dialog: the highlighted book shown read-only, removed on confirmation, and the grid
// pulled back into range afterwards.
#include "features/delete_dialog.h"

#include "features/book_dialog_fixture.h"
#include "features/modify_dialog.h"

namespace {

// Drives the real dialog through a modal hook, so each test checks both the catalogue and the grid
// it leaves behind.
class DeleteDialogTest : public BookDialogTest {
protected:
    // Deletes the book at top + highlight through the dialog, trying to type into its boxes first.
    intptr_t delete_highlighted(std::string* shown_title = nullptr, std::string* after_typing = nullptr) {
        bool ran = false;
        // The hook has to be in place before Open_Delete_Dialog, because that call does not return
        // until the dialog has ended.
        when_modal([&](Window* d) {
            ran = true;
            if (d == nullptr) return;
            set_active_window(d);
            EXPECT_EQ(dialog_shown, 1);
            if (shown_title != nullptr) *shown_title = item_text(d, IDC_BOOK_TITLE);
            // Typing into each box and reading it back later shows whether the boxes are
            // read-only. The loop relies on the control ids running without gaps from title to
            // comments.
            for (int id = IDC_BOOK_TITLE; id <= IDC_BOOK_COMMENTS; ++id) test_type(get_dlg_item(d, id), "zz");
            if (after_typing != nullptr) {
                for (int id = IDC_BOOK_TITLE; id <= IDC_BOOK_COMMENTS; ++id) *after_typing += item_text(d, id) + "|";
            }
            test_click(get_dlg_item(d, IDC_DELETE_RECORD));
        });
        const intptr_t result = Open_Delete_Dialog(bar);
        EXPECT_TRUE(ran);
        return result;
    }
};

TEST_F(DeleteDialogTest, TheShownBookCannotBeEditedAndIsRemovedWithItsKeys) {
    add_books({{"Anna", "Tolstoy", "Leo", "Penguin", "Novel", "0864", "Hall", "Two volumes"},
               {"Dune", "Herbert", "Frank", "Ace", "Sci/Fi", "0412", "Attic", ""},
               {"Emma", "Austen", "Jane", "Penguin", "Novel", "0474", "Hall", ""}});
    // With top at 0, highlight 1 picks the second book in title order, which is Dune.
    grid.highlight = 1;
    std::string shown, after_typing;
    EXPECT_EQ(delete_highlighted(&shown, &after_typing), 1);
    EXPECT_EQ(shown, "Dune");
    EXPECT_EQ(after_typing, "Dune|Frank|Herbert|Ace|Sci/Fi|0412|Attic||");
    EXPECT_TRUE(msgbox_history().empty());
    EXPECT_EQ(titles_by(), (std::vector<std::string>{"Anna", "Emma"}));
    // A delete must also take the book out of each index, so a walk by any of these keys finds two
    // books, not three.
    for (int16_t key = KEY_AUTHOR_LAST; key <= KEY_LOCATION; ++key) EXPECT_EQ(books_by(key).size(), 2u) << key;
    EXPECT_EQ(grid.count, 2);
    int lo = -1, hi = -1;
    get_scroll_range(main_window, SB_VERT, &lo, &hi);
    // The scroll range counts from zero, so two books give an upper end of 1.
    EXPECT_EQ(hi, 1);
}

// After a delete, `top` stays within the books and the highlight within the rows shown.
TEST_F(DeleteDialogTest, TheGridIsPulledBackIntoRange) {
    // For example, four books with top 3 and highlight 0 delete the fourth: count becomes 3, top
    // is pulled from 3 to 2 and the highlight stays 0. With three books and highlight 2, two rows
    // remain, so the highlight drops to 1.
    struct Case {
        const char* name;
        int books, top, highlight;
        int want_top, want_highlight;
    } const cases[] = {
        {"last book, highlighted last row", 3, 0, 2, 0, 1},
        {"last book alone in the first row", 4, 3, 0, 2, 0},
        {"the only book", 1, 0, 0, 0, 0},
        {"a book in the middle", 5, 1, 1, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The framework has already run SetUp for the test, so each case tears that down first.
        // The framework's own TearDown then matches the last SetUp made here.
        TearDown();   // a fresh catalogue for each case
        SetUp();
        std::vector<TestBook> books;
        // The letters make the titles distinct and keep title order equal to the order of
        // creation.
        for (int i = 0; i < c.books; ++i) books.push_back({"Book " + std::string(1, char('A' + i)), "", "", "", "", "0001", "", ""});
        add_books(books);
        grid.top = c.top;
        grid.highlight = c.highlight;
        EXPECT_EQ(delete_highlighted(), 1);
        EXPECT_EQ(grid.count, c.books - 1);
        EXPECT_EQ(grid.top, c.want_top);
        EXPECT_EQ(grid.highlight, c.want_highlight);
        EXPECT_EQ(get_scroll_pos(main_window, SB_VERT), c.want_top);
        EXPECT_EQ(books_by().size(), size_t(c.books - 1));
    }
}

TEST_F(DeleteDialogTest, AfterTheOnlyBookIsGoneModifyAndDeleteRefuse) {
    add_books({{"Dune", "", "", "", "", "0412", "", ""}});
    EXPECT_EQ(delete_highlighted(), 1);
    EXPECT_EQ(grid.count, 0);
    EXPECT_TRUE(books_by().empty());
    // Both launchers answer 1 after their message. The successful delete left no box, so the
    // history holds exactly these two, in the order of the calls.
    EXPECT_EQ(expect_no_dialog([&] { return Open_Delete_Dialog(bar); }), 1);
    EXPECT_EQ(expect_no_dialog([&] { return Open_Modify_Dialog(bar); }), 1);
    ASSERT_EQ(msgbox_history().size(), 2u);
    EXPECT_EQ(msgbox_history()[0].caption, "DELETE Error");
    EXPECT_EQ(msgbox_history()[1].caption, "MODIFY Error");
}

}  // namespace
