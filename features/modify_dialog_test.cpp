// The Modify and Delete dialogs driven as a user would, against a small catalogue whose file is read
// back through the engine after each change.
#include "features/modify_dialog.h"

#include "features/book_dialog_fixture.h"
#include "features/delete_dialog.h"
#include "shell/dispatch.h"

namespace {

// The boxes run title, first name, last name, while a TestBook row gives the last name before the
// first. Mixing up the two orders swaps the names.
constexpr int ID_FIRST = IDC_BOOK_TITLE + 1, ID_LAST = IDC_BOOK_TITLE + 2;

// Seven books; in the order of key 2 (last name): Adams, Brown, Clarke, Dick, Eco, Fowles, Gibson.
const std::vector<TestBook> shelf = {
    {"Neuromancer", "Gibson", "William", "Ace", "Sci/Fi", "0271", "Hall", ""},
    {"Foundation", "Adams", "Isaac", "Gnome", "Sci/Fi", "0255", "Study", "Worn"},
    {"The Name Of The Rose", "Eco", "Umberto", "Harcourt", "Mystery", "0536", "Study", ""},
    {"Ubik", "Dick", "Philip", "Doubleday", "Sci/Fi", "0202", "Hall", ""},
    {"Childhood's End", "Clarke", "Arthur", "Ballantine", "Sci/Fi", "0214", "Attic", ""},
    {"The Magus", "Fowles", "John", "Cape", "Fiction", "0617", "Attic", ""},
    {"Inferno", "Brown", "Dan", "Doubleday", "Thriller", "0480", "Hall", ""},
};

// Each test starts with the seven books of the shelf in the catalogue. By title they stand as
// Childhood's End 0, Foundation 1, Inferno 2, Neuromancer 3, The Magus 4, The Name Of The Rose 5
// and Ubik 6; a highlight set without changing the sort key counts in this order, not in the order
// of the shelf.
class ModifyDialogTest : public BookDialogTest {
protected:
    void SetUp() override {
        BookDialogTest::SetUp();
        add_books(shelf);
    }
    // Runs the dialog with `act` on it (the dialog, or null for none) and returns its result.
    static intptr_t run(intptr_t (*open)(Window*), Window* owner, std::function<void(Window*)> act) {
        bool ran = false;
        // The hook is set before the dialog is opened because the open call is modal and returns
        // only when the dialog has ended. So `act` has to end the dialog itself, by a confirm
        // button, Cancel or Enter.
        when_modal([&](Window* dialog) {
            ran = true;
            // `ran` is already true here, so the check after the open call proves that the hook
            // was called, not that a dialog came up.
            if (dialog == nullptr) return;
            set_active_window(dialog);   // no window manager activates it
            act(dialog);
        });
        const intptr_t result = open(owner);
        EXPECT_TRUE(ran);
        return result;
    }
};

void press(Window* dialog, int id) { test_click(get_dlg_item(dialog, id)); }

TEST_F(ModifyDialogTest, BothRefuseWithoutACatalogueOrWithoutBooks) {
    struct Case {
        intptr_t (*open)(Window*);
        const char* caption;
    } const dialogs[] = {{Open_Modify_Dialog, "MODIFY Error"}, {Open_Delete_Dialog, "DELETE Error"}};
    for (const Case& c : dialogs) {
        // The pass without a catalogue comes first, so the pass without books has to make the
        // catalogue known again before it sets the count.
        for (bool no_catalogue : {true, false}) {
            SCOPED_TRACE(std::string(c.caption) + (no_catalogue ? " no catalogue" : " no books"));
            msgbox_clear();
            // The comma keeps both actions in the else branch. No book is removed from the file: a
            // grid count of 0 is enough for the refusal.
            if (no_catalogue) Forget_Catalogue();
            else Remember_Catalogue(FILE_NAME), grid.count = 0;
            // A stored change also returns 1, so the value alone does not show a refusal. The
            // check that no dialog opened tells the two apart.
            EXPECT_EQ(expect_no_dialog([&] { return c.open(bar); }), 1);
            ASSERT_EQ(msgbox_history().size(), 1u);
            EXPECT_EQ(msgbox_history()[0].text, "You Must OPEN a DataBase First");
            EXPECT_EQ(msgbox_history()[0].caption, c.caption);
            EXPECT_EQ(msgbox_history()[0].flags, MB_ICONSTOP);
            EXPECT_EQ(msgbox_history()[0].owner, bar);
        }
    }
}

// The menu commands, the bar's buttons, the grid's double clicks and Enter each open their dialog on
// the book they name.
TEST_F(ModifyDialogTest, EveryWayInOpensItsDialogOnItsBook) {
    // The pitch is the distance from one grid row to the next, and row_y is the middle of row 0.
    // With a text height of 16 and no external leading the pitch is 18 and row_y is 16 + 34 + 9 =
    // 59, so the click on row 2 lands at 59 + 36 = 95.
    const int pitch = grid.metrics.height + 2 * grid.metrics.external_leading + 2;
    const int row_y = grid.metrics.height + 2 * grid.metrics.external_leading + 34 + pitch / 2;
    struct Case {
        const char* name;
        std::function<void()> act;
        const char* caption;   // of the dialog that opens
        const char* title;     // the book it shows
    } const cases[] = {
        {"menu 4010", [&] { Dispatch_Command(bar, WM_COMMAND, 4010, 0); }, "VORANTE Software's SHELFLog MODIFY box",
         "Childhood's End"},
        {"menu 4011", [&] { Dispatch_Command(bar, WM_COMMAND, 4011, 0); }, "VORANTE Software's SHELFLog DELETE box",
         "Childhood's End"},
        {"menu 4009", [&] { Dispatch_Command(bar, WM_COMMAND, 4009, 0); }, "VORANTE Software's SHELFLog ADD box", ""},
        {"Modify button", [&] { test_click(get_dlg_item(bar, IDC_BAR_MODIFY)); },
         "VORANTE Software's SHELFLog MODIFY box", "Childhood's End"},
        {"Delete button", [&] { test_click(get_dlg_item(bar, IDC_BAR_DELETE)); },
         "VORANTE Software's SHELFLog DELETE box", "Childhood's End"},
        {"Add button", [&] { test_click(get_dlg_item(bar, IDC_BAR_ADD)); }, "VORANTE Software's SHELFLog ADD box", ""},
        {"left double click on row 2", [&] { test_click_at(bar, 20, row_y + 2 * pitch, false, true); },
         "VORANTE Software's SHELFLog MODIFY box", "Inferno"},
        {"right double click on row 1", [&] { test_click_at(bar, 20, row_y + pitch, true, true); },
         "VORANTE Software's SHELFLog DELETE box", "Foundation"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from row 0, so the menu and button cases expect Childhood's End
        // whatever row an earlier case left highlighted. The double clicks must show the book of
        // the clicked row instead.
        grid.highlight = 0;
        std::string caption, title;
        when_modal([&](Window* d) {
            if (d == nullptr) return;
            char text[128];
            get_window_text(d, text, sizeof text);
            caption = text;
            // Joining the texts of two controls lets one check serve every dialog: it holds when
            // one of them shows the title and the other gives nothing. For Add both must be empty.
            title = item_text(d, IDC_BOOK_TITLE) + item_text(d, 10015);
            // Ends the dialog with the result that Cancel gives, without pressing its confirm
            // button, so the shelf stays whole for the next case.
            end_dialog(d, 2);
        });
        c.act();
        EXPECT_EQ(caption, c.caption);
        EXPECT_EQ(title, c.title);
    }
    EXPECT_EQ(books_by().size(), shelf.size());
}

TEST_F(ModifyDialogTest, TheHighlightedBookOfTheSortKeyIsShownAndRewritten) {
    // The leading column's field is also the sort key, and the highlight counts from the first
    // visible row. The book is therefore the one at top + highlight in last-name order: 2 + 2 = 4.
    grid.column_field[0] = KEY_AUTHOR_LAST;
    grid.top = 2;
    grid.highlight = 2;   // position 4: Eco
    // A paint leaves the field table pointing at the last grid row it read.
    Refresh_Grid();
    // The rows are filled when the paint message is handled, so the queue has to run before they
    // are looked at. Row 0 is then position 2, Clarke.
    process_pending_messages();
    ASSERT_STREQ(grid.rows[0].author_last, "Clarke");
    // The engine reads into whatever record the field table points at. If the dialog did not point
    // it at current_book first, reading Eco would overwrite a painted row, and this copy would
    // show it.
    const std::vector<BookRecord> rows_painted(grid.rows, grid.rows + GRID_ROWS);
    bool rows_kept = false;
    std::string shown_title, shown_first, shown_last, shown_pages;
    const intptr_t result = run(Open_Modify_Dialog, bar, [&](Window* d) {
        EXPECT_EQ(dialog_shown, 1);
        // Compared before anything is typed or stored, since a repaint after the update reads the
        // rows anew and Eco's row would rightly differ.
        rows_kept = std::memcmp(rows_painted.data(), grid.rows, sizeof grid.rows) == 0;
        shown_title = item_text(d, IDC_BOOK_TITLE);
        shown_first = item_text(d, ID_FIRST);
        shown_last = item_text(d, ID_LAST);
        shown_pages = item_text(d, IDC_BOOK_PAGES);
        // The new values are typed in a form that must not be stored as it is: the words are to
        // come back title-cased, "ECO" as "Eco", and "536" as "0536". The boxes left alone must
        // keep their values.
        retype(d, IDC_BOOK_TITLE, "il nome della rosa");
        retype(d, ID_LAST, "ECO");
        retype(d, IDC_BOOK_PAGES, "536");
        retype(d, IDC_BOOK_COMMENTS, "translated");
        press(d, IDC_MODIFY_RECORD);
    });
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(rows_kept);
    EXPECT_TRUE(msgbox_history().empty());
    EXPECT_EQ(shown_title, "The Name Of The Rose");
    EXPECT_EQ(shown_first, "Umberto");
    EXPECT_EQ(shown_last, "Eco");
    EXPECT_EQ(shown_pages, "0536");
    const std::vector<TestBook> by_last = books_by(KEY_AUTHOR_LAST);
    ASSERT_EQ(by_last.size(), shelf.size());
    // The last name is "Eco" again after title-casing, so the book keeps position 4 in this key
    // although its title has changed.
    EXPECT_EQ(by_last[4], (TestBook{"Il Nome Della Rosa", "Eco", "Umberto", "Harcourt", "Mystery", "0536", "Study",
                                    "Translated"}));
    // Only that book changed, and its title key with it.
    std::vector<std::string> titles = titles_by();
    // The title key has to move with the title: the book goes from position 5, between The Magus
    // and Ubik, to position 2, as "Il" sorts before "In".
    EXPECT_EQ(titles, (std::vector<std::string>{"Childhood's End", "Foundation", "Il Nome Della Rosa", "Inferno",
                                                "Neuromancer", "The Magus", "Ubik"}));
    EXPECT_EQ(grid.top, 2);
    EXPECT_EQ(grid.highlight, 2);
    EXPECT_EQ(grid.count, 7);
}

TEST_F(ModifyDialogTest, APageCountIsKeptAsFourDigitsAndALetterIsRefused) {
    grid.highlight = 1;   // Foundation, by title
    bool open_after_refusal = false;
    const intptr_t result = run(Open_Modify_Dialog, bar, [&](Window* d) {
        // The page count is checked before the book is sought, so this refusal leaves the
        // catalogue untouched. The bad text is cleared and the dialog stays open for a second try.
        retype(d, IDC_BOOK_PAGES, "25x");
        msgbox_queue_answer(IDOK);
        press(d, IDC_MODIFY_RECORD);
        open_after_refusal = active_modal_dialog() == d && item_text(d, IDC_BOOK_PAGES).empty();
        retype(d, IDC_BOOK_PAGES, "25");
        press(d, IDC_MODIFY_RECORD);
    });
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(open_after_refusal);
    ASSERT_EQ(msgbox_history().size(), 1u);
    EXPECT_EQ(msgbox_history()[0].text, "Your input for Page count [25x], contains non-alphanumeric characters");
    EXPECT_EQ(msgbox_history()[0].caption, "Entry Error");
    // The padding matters because the field is text: "25" would sort after "0271", while "0025"
    // sorts before it.
    EXPECT_EQ(books_by()[1].pages, "0025");
}

TEST_F(ModifyDialogTest, CancelChangesNothingButRepaintsTheGrid) {
    const std::vector<TestBook> before = books_by();
    for (auto open : {Open_Modify_Dialog, Open_Delete_Dialog}) {
        // Paints still waiting from the set-up or the previous pass are handled before the
        // recording starts, so they cannot pass for the repaint that follows Cancel.
        process_pending_messages();
        draw_recording_start();
        const intptr_t result = run(open, bar, [&](Window* d) {
            retype(d, IDC_BOOK_TITLE, "changed");   // read-only in Delete
            press(d, IDCANCEL);
        });
        // The repaint is only queued when the dialog ends. Stopping the recording before the queue
        // has run would miss it.
        process_pending_messages();
        const std::vector<DrawOp> drawn = draw_recording_stop();
        EXPECT_EQ(result, 2);
        bool first_row_drawn = false;
        for (const DrawOp& op : drawn) first_row_drawn |= op.kind == DrawOp::Text && op.text == "Childhood's End";
        EXPECT_TRUE(first_row_drawn);
    }
    EXPECT_EQ(books_by(), before);
    EXPECT_TRUE(msgbox_history().empty());
}

// The box opens with the title selected: an Alt+letter that names nothing must not replace it.
TEST_F(ModifyDialogTest, AltWithALetterThenEnterStoresTheBookUnchanged) {
    grid.highlight = 1;   // Foundation, by title
    int beeps = 0;
    const intptr_t result = run(Open_Modify_Dialog, bar, [&](Window*) {
        // The beep count is a running total, so only the difference across the key press counts.
        const int before = beep_count();
        test_key(nullptr, 'L', KEYMOD_ALT);
        beeps = beep_count() - before;
        // With the focus outside the comments, Enter acts as the UPDATE button, which is why the
        // result is 1. Had the letter gone into the selected title, this would store it in place
        // of "Foundation".
        test_key(nullptr, VK_RETURN);
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(books_by(KEY_AUTHOR_LAST)[0].title, "Foundation");
    EXPECT_EQ(titles_by(), (std::vector<std::string>{"Childhood's End", "Foundation", "Inferno", "Neuromancer",
                                                     "The Magus", "The Name Of The Rose", "Ubik"}));
}

TEST_F(ModifyDialogTest, AnEmptyTitleIsRefusedAndTheBookKept) {
    grid.highlight = 1;   // Foundation, by title
    bool open_after_refusal = false, focus_on_title = false;
    const intptr_t result = run(Open_Modify_Dialog, bar, [&](Window* d) {
        retype(d, IDC_BOOK_TITLE, "");
        // The focus is moved away from the title first. Otherwise finding it there after the
        // refusal would not show that the dialog had put it back.
        set_focus(get_dlg_item(d, ID_LAST));
        press(d, IDC_MODIFY_RECORD);
        open_after_refusal = active_modal_dialog() == d;
        focus_on_title = get_focus() == get_dlg_item(d, IDC_BOOK_TITLE);
        press(d, IDCANCEL);
    });
    EXPECT_EQ(result, 2);
    EXPECT_TRUE(open_after_refusal);
    EXPECT_TRUE(focus_on_title);
    ASSERT_EQ(msgbox_history().size(), 1u);
    EXPECT_EQ(msgbox_history()[0].text, "You must enter a TITLE for this record");
    EXPECT_EQ(msgbox_history()[0].caption, "Entry Error");
    EXPECT_EQ(msgbox_history()[0].flags, MB_ICONSTOP);
    // The whole record is compared, found by last name: Adams is first in that key and is
    // shelf[1].
    EXPECT_EQ(books_by(KEY_AUTHOR_LAST)[0], shelf[1]);
}

TEST_F(ModifyDialogTest, EnterInTheCommentsStartsANewLine) {
    grid.highlight = 1;   // Foundation, by title; its comment is "Worn"
    const intptr_t result = run(Open_Modify_Dialog, bar, [&](Window* d) {
        Window* comments = get_dlg_item(d, IDC_BOOK_COMMENTS);
        set_focus(comments);
        edit_set_sel(d, IDC_BOOK_COMMENTS, 4, 4);   // the caret after "Worn"
        test_key(nullptr, VK_RETURN);
        test_type(nullptr, "signed");
        test_key(nullptr, VK_RETURN);   // Enter again: still a new line, not UPDATE
        test_type(nullptr, "boxed");
        press(d, IDC_MODIFY_RECORD);
    });
    EXPECT_EQ(result, 1);
    // Each Enter is stored as a carriage return and a line feed. The words after a line break keep
    // their small letters, whereas a comment that begins with "translated" is stored as
    // "Translated".
    EXPECT_EQ(books_by(KEY_AUTHOR_LAST)[0].comments, "Worn\r\nsigned\r\nboxed");
}

// A book that cannot be reached: the grid counted more books than the key holds.
TEST_F(ModifyDialogTest, ABookThatCannotBeReachedIsNeitherWrittenNorDeleted) {
    // The count of 9 makes position 5 + 3 = 8 look valid to the grid, so the dialog opens. The
    // file ends at position 6: the first step succeeds and a later one fails, hence the NEXT
    // message.
    grid.count = 9;
    grid.top = 5;
    grid.highlight = 3;   // position 8 of 7 books
    struct Case {
        intptr_t (*open)(Window*);
        int confirm;
        const char* text;
    } const cases[] = {{Open_Modify_Dialog, IDC_MODIFY_RECORD, "Error in Modify seeking NEXT"},
                       {Open_Delete_Dialog, IDC_DELETE_RECORD, "Error in Delete seeking NEXT"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        msgbox_clear();
        std::string title_shown = "?";
        bool still_open = false;
        run(c.open, bar, [&](Window* d) {
            title_shown = item_text(d, IDC_BOOK_TITLE);
            // Confirming seeks the book again and fails again. Modify checks the title only after
            // the seek, so the empty title box does not bring up its own message here.
            press(d, c.confirm);
            still_open = active_modal_dialog() == d;
            press(d, IDCANCEL);
        });
        EXPECT_EQ(title_shown, "");
        EXPECT_TRUE(still_open);
        // The grid behind the dialog may also say that its rows end before the count.
        std::vector<ShownMessageBox> dialogs;
        for (const ShownMessageBox& box : msgbox_history())
            if (box.text != "Error in Read_Data seeking NEXT") dialogs.push_back(box);
        // One box comes from opening the dialog and one from pressing the confirm button.
        ASSERT_EQ(dialogs.size(), 2u);
        for (const ShownMessageBox& box : dialogs) {
            EXPECT_EQ(box.text, c.text);
            EXPECT_EQ(box.caption, "READ ERROR!");
            EXPECT_EQ(box.flags, MB_ICONSTOP);
            EXPECT_EQ(box.owner, bar);
        }
        EXPECT_EQ(books_by().size(), shelf.size());
    }
    EXPECT_EQ(grid.count, 9);
}

TEST_F(ModifyDialogTest, AnEmptyKeyEndsTheDialogAtOnce) {
    grid.column_field[0] = KEY_SUBJECT;
    // The grid still counts seven books in a file that has none: the first step fails.
    for (int i = 0; i < 7; ++i) {
        // Deleting the first book makes the next one first, so taking the first entry seven times
        // empties the file. Going through the engine leaves grid.count at 7, which gets the
        // dialogs past their check for no books.
        ASSERT_EQ(rf_step(&catalogue, KEY_TITLE, RF_FIRST), RF_OK);
        // The deletion is given the field table, so the table is aimed at current_book and the
        // book read into it beforehand. Repainting the grid may have left the table on one of its
        // rows.
        Point_Fields_At(&current_book);
        ASSERT_EQ(rf_read(&catalogue, book_fields), RF_OK);
        ASSERT_EQ(rf_delete(&catalogue, book_fields), RF_OK);
    }
    struct Case {
        intptr_t (*open)(Window*);
        const char* text;
    } const cases[] = {{Open_Modify_Dialog, "Error SEQ'ing FIRST in Modify_Procedure"},
                       {Open_Delete_Dialog, "Error SEQ'ing FIRST in Delete_Procedure"}};
    for (const Case& c : cases) {
        msgbox_clear();
        msgbox_queue_answer(IDOK);
        // Unlike a failed later step, which leaves the dialog open with empty boxes, a failed
        // first step ends it with the same 2 as Cancel.
        EXPECT_EQ(expect_no_dialog([&] { return c.open(bar); }), 2);
        // Then the test's own box, and the grid's read error when the box it closed uncovered the
        // grid, which still counts books the file no longer has.
        ASSERT_GE(msgbox_history().size(), 2u);
        for (size_t i = 2; i < msgbox_history().size(); ++i) EXPECT_EQ(msgbox_history()[i].caption, "READ ERROR!");
        EXPECT_EQ(msgbox_history()[0].text, c.text);
        // Both dialogs use this caption for an error that ends them, unlike the refusals, whose
        // captions name the dialog.
        EXPECT_EQ(msgbox_history()[0].caption, "MODIFY ERROR");
        EXPECT_EQ(msgbox_history()[0].flags, MB_ICONSTOP);
        EXPECT_NE(msgbox_history()[0].owner, bar);   // the dialog's own
    }
}

TEST_F(ModifyDialogTest, AFailedWriteEndsTheDialogWithItsMessage) {
    struct Case {
        intptr_t (*open)(Window*);
        int confirm;
        const char* text;
    } const cases[] = {{Open_Modify_Dialog, IDC_MODIFY_RECORD, "Error 825 Reading in Modify_Procedure"},
                       {Open_Delete_Dialog, IDC_DELETE_RECORD, "Error deleting in Delete_Procedure"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        msgbox_clear();
        const int32_t count = grid.count;
        const intptr_t result = run(c.open, bar, [&](Window* d) {
            retype(d, IDC_BOOK_TITLE, "another title");   // Modify: a key changes, so the tree is written
            // The plan makes the first write from here on fail. It is set inside the dialog, just
            // before the click, so that opening the dialog and filling its boxes run undisturbed.
            DosFaultPlan plan;
            plan.call = DOS_CALL_WRITE;
            plan.nth = 1;
            dos_fault_plan(plan);
            msgbox_queue_answer(IDOK);
            test_click(get_dlg_item(d, c.confirm));
        });
        // Cleared before the next case, which runs Delete on the same catalogue and sets a fault
        // of its own.
        dos_fault_clear();
        // A failed write closes the dialog too, but with 2, so the caller can tell it from a
        // stored change, which gives 1.
        EXPECT_EQ(result, 2);
        ASSERT_EQ(msgbox_history().size(), 1u);
        EXPECT_EQ(msgbox_history()[0].text, c.text);
        EXPECT_EQ(msgbox_history()[0].caption, "MODIFY ERROR");
        EXPECT_EQ(msgbox_history()[0].flags, MB_ICONSTOP);
        EXPECT_EQ(grid.count, count);   // not counted as deleted
    }
}

}  // namespace
