// The Add dialog driven as a user would: typing into its boxes, pressing its buttons and answering
// its questions, with the file read back through the engine after each change.
#include "features/add_dialog.h"

#include <sys/stat.h>
#include <unistd.h>

#include "features/book_dialog_fixture.h"
#include "features/catalogue_open.h"

namespace {

using AddDialogTest = BookDialogTest;

// These boxes are reached by their distance from IDC_ADD_TITLE, so their resource ids must keep
// this order. Offset 5 is left out; the pages and comments boxes are addressed by their own
// constants.
constexpr int ID_FIRST = IDC_ADD_TITLE + 1, ID_LAST = IDC_ADD_TITLE + 2, ID_PUBLISHER = IDC_ADD_TITLE + 3,
              ID_SUBJECT = IDC_ADD_TITLE + 4, ID_LOCATION = IDC_ADD_TITLE + 6;

// The click is handled before this returns, so a test can read the boxes on its next line, but
// must queue the answer to a question before the press that raises it.
void press(Window* dialog, int id) { test_click(get_dlg_item(dialog, id)); }

// Runs the dialog from the bar's Add button with `act` on it; returns the dialog's result.
intptr_t run_add(Window* bar, std::function<void(Window*)> act) {
    // Without this flag a dialog that never appeared would skip the checks inside `act` and the
    // test could still pass.
    bool ran = false;
    // Registered before Open_Add_Dialog because that call runs the dialog modally and comes back
    // when it has ended; `act` therefore has to close the dialog itself, as the tests do with
    // IDCANCEL.
    when_modal([&](Window* dialog) {
        // A failed ASSERT leaves just this lambda, not the test; `ran` then stays false and the
        // check after the dialog fails as well.
        ASSERT_NE(dialog, nullptr);
        ran = true;
        set_active_window(dialog);   // no window manager activates it
        act(dialog);
    });
    const intptr_t result = Open_Add_Dialog(bar);
    EXPECT_TRUE(ran);
    return result;
}

// The refusal comes before Run_Dialog, so the result is the 1 of Open_Add_Dialog itself and not
// the 2 that a dialog closed with DONE gives.
TEST_F(AddDialogTest, WithoutACatalogueItSaysSoAndShowsNoDialog) {
    Forget_Catalogue();
    EXPECT_EQ(expect_no_dialog([&] { return Open_Add_Dialog(bar); }), 1);
    ASSERT_EQ(msgbox_history().size(), 1u);
    EXPECT_EQ(msgbox_history()[0].text, "You Must OPEN or CREATE a DataBase First");
    EXPECT_EQ(msgbox_history()[0].caption, "ADD Error");
    EXPECT_EQ(msgbox_history()[0].flags, MB_ICONSTOP);
    EXPECT_EQ(msgbox_history()[0].owner, bar);
}

// Normalising works on current_book and is not written back to the boxes. After a successful add
// the title, pages and comments are emptied, while the author, publisher, subject and location
// stay as typed and are read again for the next book.
TEST_F(AddDialogTest, ABookIsStoredNormalisedAndTheAuthorStaysForTheNext) {
    // The texts are copied out while the dialog is up, since its controls are gone once run_add
    // returns.
    std::string title_after, pages_after, comments_after, first_after, last_after, publisher_after,
        subject_after, location_after;
    bool focus_on_title = false;
    const intptr_t result = run_add(bar, [&](Window* d) {
        EXPECT_EQ(dialog_shown, 1);
        retype(d, IDC_ADD_TITLE, "the hobbit");
        retype(d, ID_FIRST, "j.r.r.");
        retype(d, ID_LAST, "TOLKIEN");
        retype(d, ID_PUBLISHER, "allen & unwin");
        retype(d, ID_SUBJECT, "fantasy");
        retype(d, IDC_ADD_PAGES, " 310");
        retype(d, ID_LOCATION, "o'brien's shelf");
        retype(d, IDC_ADD_COMMENTS, "first edition");
        press(d, IDC_ADD_RECORD);
        title_after = item_text(d, IDC_ADD_TITLE);
        pages_after = item_text(d, IDC_ADD_PAGES);
        comments_after = item_text(d, IDC_ADD_COMMENTS);
        first_after = item_text(d, ID_FIRST);
        last_after = item_text(d, ID_LAST);
        publisher_after = item_text(d, ID_PUBLISHER);
        subject_after = item_text(d, ID_SUBJECT);
        location_after = item_text(d, ID_LOCATION);
        focus_on_title = get_focus() == get_dlg_item(d, IDC_ADD_TITLE);
        // The next book by the same author needs only its own title.
        retype(d, IDC_ADD_TITLE, "the silmarillion");
        press(d, IDC_ADD_RECORD);
        press(d, IDCANCEL);   // the title box was emptied: no question
    });
    // With the title box empty may_close asks nothing, and the dialog ends with
    // BOOK_DIALOG_CANCELLED, which is 2.
    EXPECT_EQ(result, 2);
    EXPECT_TRUE(msgbox_history().empty());
    EXPECT_EQ(title_after, "");
    EXPECT_EQ(pages_after, "");
    EXPECT_EQ(comments_after, "");
    EXPECT_EQ(first_after, "j.r.r.");      // kept as typed, never rewritten
    EXPECT_EQ(last_after, "TOLKIEN");
    EXPECT_EQ(publisher_after, "allen & unwin");
    EXPECT_EQ(subject_after, "fantasy");
    EXPECT_EQ(location_after, "o'brien's shelf");
    EXPECT_TRUE(focus_on_title);
    // Capitals follow blanks and the apostrophe in "o'brien", but not the one before a possessive
    // s. " 310" is padded to "0310"; the second book's pages box was emptied by the first add,
    // which is stored as "0000".
    const std::vector<TestBook> want = {
        {"The Hobbit", "Tolkien", "J.R.R.", "Allen & Unwin", "Fantasy", "0310", "O'Brien's Shelf", "First Edition"},
        {"The Silmarillion", "Tolkien", "J.R.R.", "Allen & Unwin", "Fantasy", "0000", "O'Brien's Shelf", ""},
    };
    EXPECT_EQ(books_by(), want);
    EXPECT_EQ(grid.count, 2);
    // DONE runs update_grid, which sets the range to 0 .. grid.count - 1, so two books give 0 ..
    // 1. Starting from -1 shows up a range that was never filled in.
    int lo = -1, hi = -1;
    get_scroll_range(main_window, SB_VERT, &lo, &hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 1);
}

// A count is cut at its decimal point and padded to four digits, so "1.5" becomes "0001". A
// trailing letter is refused instead of being dropped, so "12a" does not become 12.
TEST_F(AddDialogTest, PageCountsAreStoredAsFourDigitsOrRefused) {
    // The refused case must stay last: the stored books are compared with the cases by index, and
    // a refusal in the middle would shift those after it.
    struct Case {
        const char* typed;
        const char* stored;   // null: refused
    } const cases[] = {
        {"", "0000"}, {" 12", "0012"}, {"1.5", "0001"}, {"+5", "0005"}, {"9999", "9999"}, {"12a", nullptr},
    };
    std::vector<std::string> pages_box_after_refusal;
    bool refusal_focused = false;
    run_add(bar, [&](Window* d) {
        int n = 0;
        for (const Case& c : cases) {
            // A title of its own for each case keeps the duplicate title question, for which no
            // answer is queued, from coming up. The numbers also make the books sort in the order
            // of the cases.
            retype(d, IDC_ADD_TITLE, ("book " + std::to_string(n++)).c_str());
            retype(d, IDC_ADD_PAGES, c.typed);
            if (c.stored == nullptr) msgbox_queue_answer(IDOK);
            press(d, IDC_ADD_RECORD);
            if (c.stored == nullptr) {
                // The refusal empties the pages box and puts the focus there, but keeps the title
                // "book 5", so the user has just the count to type again.
                pages_box_after_refusal.push_back(item_text(d, IDC_ADD_PAGES));
                pages_box_after_refusal.push_back(item_text(d, IDC_ADD_TITLE));
                refusal_focused = get_focus() == get_dlg_item(d, IDC_ADD_PAGES);
            }
        }
        msgbox_queue_answer(IDYES);   // the refused book's title is still typed
        press(d, IDCANCEL);
    });
    std::vector<TestBook> books = books_by();
    ASSERT_EQ(books.size(), 5u);
    for (size_t i = 0; i < books.size(); ++i) {
        EXPECT_EQ(books[i].title, "Book " + std::to_string(i));
        EXPECT_EQ(books[i].pages, cases[i].stored) << cases[i].typed;
    }
    // One box for the refused count and one for the title still typed at DONE; the five stored
    // books raise none.
    ASSERT_EQ(msgbox_history().size(), 2u);
    EXPECT_EQ(msgbox_history()[0].text, "Your input for Page count [12a], contains non-alphanumeric characters");
    EXPECT_EQ(msgbox_history()[0].caption, "Entry Error");
    EXPECT_EQ(msgbox_history()[0].flags, MB_ICONSTOP);
    EXPECT_EQ(pages_box_after_refusal, (std::vector<std::string>{"", "book 5"}));
    EXPECT_TRUE(refusal_focused);
    EXPECT_EQ(grid.count, 5);
}

// A negative page count would lower the totals of every statistic: it is refused as a count too large is.
TEST_F(AddDialogTest, ANegativePageCountIsRefused) {
    // The minus sign is read as part of a number, so "-5" fails the range check with its own text
    // and caption, not the character check that refuses "12a".
    run_add(bar, [&](Window* d) {
        retype(d, IDC_ADD_TITLE, "book");
        retype(d, IDC_ADD_PAGES, "-5");
        msgbox_queue_answer(IDOK);
        press(d, IDC_ADD_RECORD);
        // The refused add left "book" in the title box, so DONE asks about it.
        msgbox_queue_answer(IDYES);
        press(d, IDCANCEL);
    });
    EXPECT_TRUE(books_by().empty());
    ASSERT_FALSE(msgbox_history().empty());
    EXPECT_EQ(msgbox_history()[0].text, "Page count must not be below 0 pages");
    EXPECT_EQ(msgbox_history()[0].caption, "Page Amount Error");
}

// The title is put into title case before the lookup, so "the HOBBIT" is searched for as "The
// Hobbit" and meets the stored book. The title key accepts duplicates; the question is all that
// stands in the way of a second copy.
TEST_F(AddDialogTest, ARepeatedTitleIsStoredOnlyWhenTheUserSaysYes) {
    add_books({{"The Hobbit", "Tolkien", "J.R.R.", "", "", "0310", "", ""}});
    std::string title_after_no;
    run_add(bar, [&](Window* d) {
        retype(d, IDC_ADD_TITLE, "the HOBBIT");
        msgbox_queue_answer(IDNO);
        press(d, IDC_ADD_RECORD);
        // After No the box still holds the text as typed, so the second press asks the same
        // question again.
        title_after_no = item_text(d, IDC_ADD_TITLE);
        msgbox_queue_answer(IDYES);
        press(d, IDC_ADD_RECORD);
        press(d, IDCANCEL);
    });
    ASSERT_EQ(msgbox_history().size(), 2u);
    for (const ShownMessageBox& box : msgbox_history()) {
        EXPECT_EQ(box.text, "A record with the TITLE - The Hobbit, already exists, Add this record anyway?");
        EXPECT_EQ(box.caption, "Duplicate Title");
        EXPECT_EQ(box.flags, MB_ICONQUESTION | MB_YESNO);
    }
    EXPECT_EQ(title_after_no, "the HOBBIT");
    EXPECT_EQ(titles_by(), (std::vector<std::string>{"The Hobbit", "The Hobbit"}));
    // The book stored beforehand counts too: 1 + 1, with nothing added for the try answered No.
    EXPECT_EQ(grid.count, 2);
}

// may_close reads the title box directly without normalising it, so the question quotes "dune" and
// not "Dune".
TEST_F(AddDialogTest, DoneAsksAboutATypedTitleThatWasNotStored) {
    bool open_after_no = false;
    const intptr_t result = run_add(bar, [&](Window* d) {
        retype(d, IDC_ADD_TITLE, "dune");
        msgbox_queue_answer(IDNO);
        // Escape reaches the dialog procedure as IDCANCEL, the same command as the DONE button, so
        // it must not get past the question either.
        test_key(get_dlg_item(d, IDC_ADD_TITLE), VK_ESCAPE);
        open_after_no = active_modal_dialog() == d;
        msgbox_queue_answer(IDYES);
        press(d, IDCANCEL);
    });
    EXPECT_TRUE(open_after_no);
    EXPECT_EQ(result, 2);
    ASSERT_EQ(msgbox_history().size(), 2u);
    EXPECT_EQ(msgbox_history()[0].text,
              "You have just Entered the title\r[dune],\rbut havn't saved it.\r RETURN to Main Screen anyway?");
    EXPECT_EQ(msgbox_history()[0].caption, "Record not Saved");
    EXPECT_EQ(msgbox_history()[0].flags, MB_ICONQUESTION | MB_YESNO | MB_DEFBUTTON2);
    EXPECT_TRUE(books_by().empty());
}

// No is the default button of this question (MB_DEFBUTTON2), so an Enter typed out of habit must
// leave both the dialog and the text in place.
TEST_F(AddDialogTest, EnterInTheRecordNotSavedQuestionKeepsTheTyping) {
    std::string title_kept;
    std::string asked;
    bool open_after_enter = false;
    run_add(bar, [&](Window* d) {
        retype(d, IDC_ADD_TITLE, "dune");
        // A queued answer would bypass the default button, which is what this test is about.
        msgbox_set_auto_answer(false);   // the real box, answered with Enter
        // Set up before the Escape, because the message box runs modally inside that key press.
        // The key then goes to whatever has the focus, here the box's default button.
        when_modal([&](Window*) {
            std::string caption;
            modal_message_box_text(nullptr, &caption);
            asked = caption;
            test_key(nullptr, VK_RETURN);
        });
        test_key(get_dlg_item(d, IDC_ADD_TITLE), VK_ESCAPE);
        // Switched back before the next queued answer, which the closing question needs.
        msgbox_set_auto_answer(true);
        open_after_enter = active_modal_dialog() == d;
        title_kept = item_text(d, IDC_ADD_TITLE);
        msgbox_queue_answer(IDYES);
        press(d, IDCANCEL);
    });
    EXPECT_EQ(asked, "Record not Saved");
    EXPECT_TRUE(open_after_enter);
    EXPECT_EQ(title_kept, "dune");
}

// Typed as the user does: a title, Tab, the first name, Tab, the last name, Enter; then Enter again
// with the title box emptied by the add, and once more with only blanks in it.
TEST_F(AddDialogTest, AnEmptyTitleIsRefusedWithTheFocusBackInTheTitleBox) {
    // Keys sent to a null window go to the control with the focus, so this also depends on the
    // dialog starting in the title box and on the tab order title, first name, last name.
    std::vector<bool> focus_on_title;
    std::vector<std::string> kept;
    run_add(bar, [&](Window* d) {
        test_type(nullptr, "dune");
        test_key(nullptr, VK_TAB);
        test_type(nullptr, "frank");
        test_key(nullptr, VK_TAB);
        test_type(nullptr, "herbert");
        test_key(nullptr, VK_RETURN);   // stored
        // The add has emptied the title but not the names, so this Enter presses ADD with an
        // author and no title.
        test_key(nullptr, VK_RETURN);   // the title box is empty now
        focus_on_title.push_back(get_focus() == get_dlg_item(d, IDC_ADD_TITLE));
        test_type(nullptr, "   ");
        test_key(nullptr, VK_RETURN);
        focus_on_title.push_back(get_focus() == get_dlg_item(d, IDC_ADD_TITLE));
        test_type(nullptr, "x");   // the blanks were selected: typing replaces them
        // The names survive both refusals, and the title is "x" alone, without the three blanks in
        // front.
        kept = {item_text(d, IDC_ADD_TITLE), item_text(d, ID_FIRST), item_text(d, ID_LAST)};
        msgbox_queue_answer(IDYES);
        press(d, IDCANCEL);
    });
    EXPECT_EQ(books_by(), (std::vector<TestBook>{{"Dune", "Herbert", "Frank", "", "", "0000", "", ""}}));
    EXPECT_EQ(grid.count, 1);
    // Two refusals, for the empty title and for the blanks, then the question about the unsaved
    // "x" at DONE.
    ASSERT_EQ(msgbox_history().size(), 3u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(msgbox_history()[i].text, "You must enter a TITLE for this record");
        EXPECT_EQ(msgbox_history()[i].caption, "Entry Error");
        EXPECT_EQ(msgbox_history()[i].flags, MB_ICONSTOP);
    }
    EXPECT_EQ(focus_on_title, (std::vector<bool>{true, true}));
    EXPECT_EQ(kept, (std::vector<std::string>{"x", "frank", "herbert"}));
}

// In the comments box Enter, with or without Control, inserts a line break and does not press the
// default button, so no book is stored until ADD is clicked.
TEST_F(AddDialogTest, EnterInTheCommentsStartsANewLineAndTheLinesAreStored) {
    std::string before_add;
    run_add(bar, [&](Window* d) {
        retype(d, IDC_ADD_TITLE, "walden");
        set_focus(get_dlg_item(d, IDC_ADD_COMMENTS));
        test_type(nullptr, "first line");
        test_key(nullptr, VK_RETURN);
        test_type(nullptr, "second");
        test_key(nullptr, VK_RETURN, KEYMOD_CONTROL);
        test_type(nullptr, "third");
        before_add = item_text(d, IDC_ADD_COMMENTS);
        press(d, IDC_ADD_RECORD);
        press(d, IDCANCEL);
    });
    EXPECT_EQ(before_add, "first line\r\nsecond\r\nthird");
    // Capitals follow a blank but not a line break: "first line" becomes "First Line", while
    // "second" and "third" stay as typed.
    EXPECT_EQ(books_by(), (std::vector<TestBook>{{"Walden", "", "", "", "", "0000", "", "First Line\r\nsecond\r\nthird"}}));
    EXPECT_TRUE(msgbox_history().empty());
}

// The boxes stop taking characters at their limits, so text that is too long is cut while typing
// and needs no message. Of 45 title characters 40 remain, of 20 in the last name 15, and "123456"
// becomes "1234".
TEST_F(AddDialogTest, TheLongestTextsAreStoredWholeAndTypingStopsThere) {
    const std::string title(45, 'x'), name(20, 'y');
    run_add(bar, [&](Window* d) {
        retype(d, IDC_ADD_TITLE, title.c_str());
        retype(d, ID_LAST, name.c_str());
        retype(d, IDC_ADD_PAGES, "123456");
        press(d, IDC_ADD_RECORD);
        press(d, IDCANCEL);
    });
    // The streamed text is evaluated just when the check fails, so [0] is not read from an empty
    // history.
    EXPECT_TRUE(msgbox_history().empty()) << msgbox_history()[0].text;
    const std::vector<TestBook> books = books_by();
    ASSERT_EQ(books.size(), 1u);
    EXPECT_EQ(books[0].title, "X" + std::string(39, 'x'));
    EXPECT_EQ(books[0].last, "Y" + std::string(14, 'y'));
    EXPECT_EQ(books[0].pages, "1234");
}

// Retry goes back to the top of the loop in add_record, where the title lookup comes before the
// store, so the duplicate question is repeated. Cancel leaves the loop with the boxes untouched.
TEST_F(AddDialogTest, ADatabaseErrorOffersRetryWhichAsksAboutTheTitleAgain) {
    add_books({{"Dune", "", "", "", "", "0412", "", ""}});
    bool open_after_cancel = false;
    run_add(bar, [&](Window* d) {
        retype(d, IDC_ADD_TITLE, "dune");
        // Every write fails for the first try; Retry finds the disk healthy again.
        DosFaultPlan plan;
        plan.call = DOS_CALL_WRITE;
        plan.nth = 1;
        dos_fault_plan(plan);
        // Answers are used up in the order they are queued, so they must follow the order of the
        // boxes: the title question first, then the error from the store.
        msgbox_queue_answer(IDYES);     // add it anyway
        msgbox_queue_answer(IDCANCEL);  // the database error
        press(d, IDC_ADD_RECORD);
        open_after_cancel = active_modal_dialog() == d && item_text(d, IDC_ADD_TITLE) == "dune";
        // The fault is planned anew so that the second press fails once too before its retry.
        dos_fault_plan(plan);
        msgbox_queue_answer(IDYES);
        msgbox_queue_answer(IDRETRY);
        msgbox_queue_answer(IDYES);     // asked again after the retry
        press(d, IDC_ADD_RECORD);
        press(d, IDCANCEL);
    });
    EXPECT_TRUE(open_after_cancel);
    std::vector<std::string> captions;
    for (const ShownMessageBox& box : msgbox_history()) captions.push_back(box.caption);
    // The first press shows two boxes, ending in Cancel; the second shows three, as its retry asks
    // about the title again.
    EXPECT_EQ(captions, (std::vector<std::string>{"Duplicate Title", "DataBase Error", "Duplicate Title",
                                                  "DataBase Error", "Duplicate Title"}));
    ASSERT_GE(msgbox_history().size(), 2u);
    // Searching backwards from position 0 tests for a prefix, which leaves the error number open.
    EXPECT_EQ(msgbox_history()[1].text.rfind("DataBase Error -", 0), 0u) << msgbox_history()[1].text;
    EXPECT_EQ(msgbox_history()[1].flags & MB_BUTTONS_MASK, MB_RETRYCANCEL);
    // Two copies and not three: the try that was cancelled left nothing behind.
    EXPECT_EQ(titles_by(), (std::vector<std::string>{"Dune", "Dune"}));
    EXPECT_EQ(grid.count, 2);
}

}  // namespace

namespace {

// The error names the full disk; its Cancel leaves the typed book in the dialog, so DONE then asks
// whether to leave without it.
TEST_F(AddDialogTest, AFullDiskIsNamedInTheDatabaseError) {
    const intptr_t result = run_add(bar, [&](Window* d) {
        retype(d, IDC_ADD_TITLE, "walden");
        DosFaultPlan plan;
        plan.disk_space = 0;   // not one more byte fits on the disk
        dos_fault_plan(plan);
        msgbox_queue_answer(IDCANCEL);
        press(d, IDC_ADD_RECORD);
        // Cleared before DONE, so that closing the dialog runs without the fault; the failed add
        // is not repeated.
        dos_fault_clear();
        msgbox_queue_answer(IDYES);
        press(d, IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
    ASSERT_EQ(msgbox_history().size(), 2u);
    EXPECT_EQ(msgbox_history()[0].caption, "DataBase Error");
    // -32 is RF_DISK_FULL; the sentence after the line break is what tells the user the cause.
    EXPECT_EQ(msgbox_history()[0].text, "DataBase Error -32, refer to ERROR APPENDIX\rThe disk is full.");
    EXPECT_EQ(msgbox_history()[1].caption, "Record not Saved");
    EXPECT_TRUE(titles_by().empty()) << "nothing was stored";
}

// A pipe or a link where the catalogue's journal goes: the open says, once, what the engine found
// and left alone, and the refused add names why it is refused; nothing is stored.
TEST_F(AddDialogTest, WhatStandsAtTheJournalsNameIsShownAtOpenAndWhenAChangeIsRefused) {
    const std::string journal = file_name + "-journal";
    // Both calls return 0 on success. The link's target need not exist, since it is the link
    // itself that is reported.
    const struct {
        const char* what;
        std::function<int()> plant;
        const char* cause;
    } cases[] = {
        {"pipe", [&] { return mkfifo(journal.c_str(), 0644); }, " is not a regular file"},
        {"symlink", [&] { return symlink("elsewhere", journal.c_str()); }, " is a symbolic link"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The catalogue is closed first so that the open below is what meets the planted entry.
        ASSERT_EQ(rf_close(&catalogue), RF_OK);
        ASSERT_EQ(c.plant(), 0);
        // Emptied for each case, so that the open note is entry 0 and the refused add's error
        // entry 1.
        msgbox_clear();
        ASSERT_TRUE(Open_Catalogue_Named(bar, file_name.c_str()));
        ASSERT_EQ(msgbox_history().size(), 1u);
        const std::string left_alone = journal + c.cause + "; left alone";
        EXPECT_EQ(msgbox_history()[0].caption, CATALOGUE_NOTE_CAPTION);
        EXPECT_EQ(msgbox_history()[0].text, left_alone);
        run_add(bar, [&](Window* d) {
            retype(d, IDC_ADD_TITLE, "walden");
            msgbox_queue_answer(IDCANCEL);
            press(d, IDC_ADD_RECORD);
            retype(d, IDC_ADD_TITLE, "");   // no question at DONE
            press(d, IDCANCEL);
        });
        ASSERT_EQ(msgbox_history().size(), 2u);
        EXPECT_EQ(msgbox_history()[1].caption, "DataBase Error");
        // -34 is RF_UNSAFE_JOURNAL. The text repeats the note shown at the open and adds what it
        // means for changes.
        EXPECT_EQ(msgbox_history()[1].text, "DataBase Error -34, refer to ERROR APPENDIX\r" + left_alone +
                                                ", and changes are refused until it is moved away");
        EXPECT_TRUE(titles_by().empty()) << "nothing was stored";
        // The name must be free again, or the next case's plant would fail because it already
        // exists. unlink removes the link, not what it points to.
        ASSERT_EQ(unlink(journal.c_str()), 0);
    }
    // Once it is moved away, the next open says nothing and the book is stored.
    ASSERT_EQ(rf_close(&catalogue), RF_OK);
    // Drops the boxes of the last case, so that the final check covers the reopened catalogue
    // alone.
    msgbox_clear();
    ASSERT_TRUE(Open_Catalogue_Named(bar, file_name.c_str()));
    run_add(bar, [&](Window* d) {
        retype(d, IDC_ADD_TITLE, "walden");
        press(d, IDC_ADD_RECORD);
        press(d, IDCANCEL);
    });
    EXPECT_TRUE(msgbox_history().empty()) << msgbox_history()[0].text;
    // Just the book added after the journal's name was free; the refused tries left none to be
    // found later.
    EXPECT_EQ(titles_by().size(), 1u);
}

}  // namespace
