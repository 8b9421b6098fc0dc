/*
 * Checks that the catalogue is closed once on the way out, whether through the Exit dialog or by
 * destroying the main window, and that Cancel leaves it open.
 */
#include "features/exit_dialog.h"

#include "session/grid_fixture.h"

namespace {

class ExitTest : public GridTest {
protected:
    void SetUp() override {
        GridTest::SetUp();
        open_six();
        msgbox_clear();
    }
    // Runs the Exit dialog, clicks `button` once it is up and returns Exit_Program's result: 1 for
    // leaving, 0 for Cancel.
    int answer(int button) {
        return static_cast<int>(run_dialog([](Window* owner) -> intptr_t { return Exit_Program(owner); },
                                           [button](Window* dialog) { test_click(get_dlg_item(dialog, button)); }));
    }
};

TEST_F(ExitTest, ExitClosesTheCatalogueAndTheDestroyDoesNotCloseItAgain) {
    EXPECT_EQ(answer(IDC_EXIT), 1);
    EXPECT_TRUE(quit_posted());
    EXPECT_FALSE(Catalogue_Handle_Open());
    destroy_window(window);
    // The pointer still names the destroyed window, so it is cleared before later code can use it.
    main_window = nullptr;
    EXPECT_TRUE(boxes().empty()) << "no \"Error -3 Closing Database\"";
}

TEST_F(ExitTest, CancelKeepsTheCatalogueOpen) {
    EXPECT_EQ(answer(IDCANCEL), 0);
    EXPECT_FALSE(quit_posted());
    EXPECT_EQ(books_in_catalogue(), 6);
}

TEST_F(ExitTest, DestroyingTheMainWindowClosesAnOpenCatalogue) {
    destroy_window(window);
    main_window = nullptr;
    EXPECT_FALSE(Catalogue_Handle_Open());
    EXPECT_TRUE(boxes().empty());
    // Closed and written back: it opens again with its books.
    ASSERT_EQ(rf_open(&catalogue, "six.db", catalogue_work, CATALOGUE_WORK_SIZE), RF_OK);
    EXPECT_EQ(books_in_catalogue(), 6);
}

}  // namespace
