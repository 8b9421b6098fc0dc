/*
 * Drives the Open dialog as a user would, typing names and pressing Load on real files, and then
 * checks the list, the message boxes, current_file and the grid. SetUp puts a six-book catalogue
 * on disk; most tests go through load(), which runs the dialog with a script, records the list
 * after each name and returns the dialog's result. Tests that depend on focus, selection or single
 * keys script run_dialog themselves. The failure cases open six.db first, so that there is a
 * previous catalogue to keep, reopen or lose.
 */
#include "features/catalogue_open.h"

#include <fstream>

#include "platform/dos/dos.h"
#include "session/grid_fixture.h"

namespace {

// Boxes are compared as caption, a bar, then text.
const char* const OPEN_ERROR = "Open Error|Error Opening File: Select a valid DataBase";

class OpenTest : public GridTest {
protected:
    void SetUp() override {
        GridTest::SetUp();
        make_catalogue("six.db", six_books());
    }
    // Open... with each of `names` typed in turn and Load pressed; the list's lines before and after
    // each. The dialog's result, STILL_OPEN when no Load ended it.
    intptr_t load(std::vector<std::string> names) {
        // lists[0] is the list as the dialog came up and lists[i + 1] the one after names[i], so
        // load({"*.cat", "loans"}) adds three entries. The loop does not stop when a Load ends the
        // dialog, and a second load in one test appends to the same lists.
        return run_dialog(Open_Catalogue, [this, names](Window* dialog) {
            lists.push_back(list_lines(dialog));
            for (const std::string& name : names) {
                set_dlg_item_text(dialog, IDC_OPEN_NAME, name.c_str());
                test_click(get_dlg_item(dialog, IDC_OPEN_LOAD));
                lists.push_back(list_lines(dialog));
            }
            end_dialog(dialog, STILL_OPEN);   // the first end of a dialog decides its result
        });
    }
    // Must differ from the results the dialog gives by itself, such as the 1 of a catalogue
    // opened, or a dialog left open could not be told from one that ended.
    static constexpr intptr_t STILL_OPEN = 99;
    static std::vector<std::string> list_lines(Window* dialog) {
        std::vector<std::string> lines;
        for (int i = 0; i < list_get_count(dialog, IDC_OPEN_LIST); ++i) {
            char line[CATALOGUE_NAME_SIZE];
            list_get_text(dialog, IDC_OPEN_LIST, i, line, sizeof line);
            lines.push_back(line);
        }
        return lines;
    }
    // Compares whole lines, so a folder is found only with its brackets, as "[sub]".
    static bool holds(const std::vector<std::string>& lines, const char* line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    std::vector<std::vector<std::string>> lists;
};

TEST_F(OpenTest, ANameWithoutExtensionGetsTheDefaultOne) {
    EXPECT_EQ(load({"six"}), 1);
    EXPECT_TRUE(boxes().empty());
    ASSERT_FALSE(lists.empty());
    EXPECT_TRUE(holds(lists[0], "six.db"));
    EXPECT_STREQ(current_file, "six.db");
    EXPECT_EQ(grid.count, 6);
    int lo = -1, hi = -1;
    get_scroll_range(window, SB_VERT, &lo, &hi);
    // The scroll range ends at the last row's index: six books give 0 to 5.
    EXPECT_EQ(hi, 5);
    const std::vector<DrawOp> ops = paint();
    EXPECT_TRUE(has_text(ops, "00006", grid.counter_x[1], COUNTER_Y, rgb(0, 0, 255)));
    EXPECT_EQ(column_texts(ops, column_x(0)).front(), "Anna Karenina");
}

TEST_F(OpenTest, ANameEndingInAFullStopGetsNothingAppended) {
    // The lone full stop counts as an extension already given. Were ".db" appended, the dialog
    // would look for "six..db", which does not exist.
    ASSERT_EQ(std::rename("six.db", "six."), 0);
    load({"six."});
    EXPECT_TRUE(boxes().empty());
    EXPECT_STREQ(current_file, "six.");
}

TEST_F(OpenTest, AFileThatIsNoCatalogueFallsBackToThePreviousOne) {
    open("six.db");
    // With the top at row 2 the first visible title is "Emma". A fall-back that laid the grid out
    // afresh would start at "Anna Karenina" and fail the last check.
    grid.top = 2;
    paint();
    std::ofstream("notes.db") << "shopping list: bread, milk\n";
    load({"notes.db"});
    EXPECT_EQ(boxes(), std::vector<std::string>{OPEN_ERROR});
    EXPECT_STREQ(current_file, "six.db");
    EXPECT_EQ(books_in_catalogue(), 6);
    EXPECT_EQ(grid.count, 6);
    EXPECT_EQ(first_row(), "Emma") << "the grid is unchanged";
}

TEST_F(OpenTest, ATypedFilterListsItsFilesAndBecomesTheDefaultExtension) {
    make_catalogue("loans.cat", {six_books()[0]});
    // The first Load only applies the filter and leaves the dialog open. The second has to turn
    // "loans" into "loans.cat": there is no loans.db, so a result of 1 shows that the extension
    // came from the filter.
    EXPECT_EQ(load({"*.cat", "loans"}), 1);
    ASSERT_GE(lists.size(), 2u);
    EXPECT_TRUE(holds(lists[0], "six.db"));
    EXPECT_FALSE(holds(lists[0], "loans.cat"));
    EXPECT_TRUE(holds(lists[1], "loans.cat"));
    EXPECT_FALSE(holds(lists[1], "six.db"));
    EXPECT_STREQ(current_file, "loans.cat");
    EXPECT_EQ(grid.count, 1);
    EXPECT_STREQ(open_default_extension, ".cat") << "for the rest of the run";
    EXPECT_STREQ(open_file_spec, "*.cat");
}

// The list shows names in the program's character set (Windows-1252) while the file system spells
// them in UTF-8: the name of the line chosen, or typed the same, opens the file listed.
TEST_F(OpenTest, AnAccentedNameOpensTheFileListedUnderIt) {
    // The file is made under its UTF-8 name, where the accented letter takes two bytes (C3 A9) and
    // the dash three (E2 80 94). In Windows-1252 they are the single bytes E9 and 97, the spelling
    // that the list, the name box and current_file use.
    make_catalogue("Caf\xc3\xa9 \xe2\x80\x94 Livres.db", {six_books()[0], six_books()[1]});
    const char* const listed = "Caf\xe9 \x97 Livres.db";
    EXPECT_EQ(load({listed}), 1);
    EXPECT_TRUE(boxes().empty());
    ASSERT_FALSE(lists.empty());
    EXPECT_TRUE(holds(lists[0], listed));
    EXPECT_STREQ(current_file, listed);
    EXPECT_EQ(grid.count, 2);
    EXPECT_EQ(first_row(), "Emma");

    // A failed open falls back to it as well.
    std::ofstream("notes.db") << "not a catalogue\n";
    load({"notes.db"});
    EXPECT_EQ(boxes(), std::vector<std::string>{OPEN_ERROR});
    EXPECT_STREQ(current_file, listed);
    EXPECT_EQ(books_in_catalogue(), 2);
}

// After a filter is taken the box shows it selected, as at the start, so that the name typed next
// replaces it instead of running on from it into another filter.
TEST_F(OpenTest, TheNameTypedAfterAFilterReplacesIt) {
    make_catalogue("loans.cat", {six_books()[0]});
    std::string typed;
    // Types real keys instead of using load(), whose set_dlg_item_text replaces the whole text and
    // would pass whatever was selected. If the filter were not selected after the first Return,
    // the box would read "*.catloans".
    const intptr_t result = run_dialog(Open_Catalogue, [&typed](Window* dialog) {
        Window* box = get_dlg_item(dialog, IDC_OPEN_NAME);
        set_focus(box);
        test_type(box, "*.cat");
        test_key(box, VK_RETURN);
        test_type(box, "loans");
        char text[CATALOGUE_NAME_SIZE];
        // Read before the second Return, because that one opens the catalogue and ends the dialog.
        get_dlg_item_text(dialog, IDC_OPEN_NAME, text, sizeof text);
        typed = text;
        test_key(box, VK_RETURN);
    });
    EXPECT_EQ(typed, "loans");
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(boxes().empty());
    EXPECT_STREQ(current_file, "loans.cat");
}

TEST_F(OpenTest, AnEmptyNameKeepsTheDialogOpen) {
    // STILL_OPEN comes back because only the script's own end_dialog ended the dialog.
    EXPECT_EQ(load({""}), STILL_OPEN);
    EXPECT_EQ(boxes(), std::vector<std::string>{"Error|No filename specified."});
}

TEST_F(OpenTest, BrowsingIntoAFolderThenFailingReopensThePreviousCatalogueByItsAbsoluteName) {
    open("six.db");
    ASSERT_EQ(::mkdir("sub", 0777), 0);
    make_catalogue("sub/inner.db", {six_books()[1]});
    run_dialog(Open_Catalogue, [this](Window* dialog) {
        const std::vector<std::string> lines = list_lines(dialog);
        const auto sub = std::find(lines.begin(), lines.end(), "[sub]");
        // An ASSERT inside the lambda leaves only the lambda, not the test. The check that lists
        // has exactly one entry, made after the dialog, stops the test in that case.
        ASSERT_NE(sub, lines.end());
        test_pick(dialog, IDC_OPEN_LIST, static_cast<int>(sub - lines.begin()));
        char text[CATALOGUE_NAME_SIZE];
        get_dlg_item_text(dialog, IDC_OPEN_NAME, text, sizeof text);
        EXPECT_STREQ(text, "sub/*.db");
        test_click(get_dlg_item(dialog, IDC_OPEN_LOAD));   // into the folder
        lists.push_back(list_lines(dialog));
        // The failure happens while the dialog is in sub, which holds inner.db but no six.db. A
        // fall-back that looked for the bare name there would fail and end the program, hence the
        // quit_posted check at the end.
        set_dlg_item_text(dialog, IDC_OPEN_NAME, "nothing.db");
        test_click(get_dlg_item(dialog, IDC_OPEN_LOAD));
    });
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_TRUE(holds(lists[0], "inner.db"));
    EXPECT_EQ(boxes(), std::vector<std::string>{OPEN_ERROR});
    EXPECT_STREQ(current_file, "six.db") << "the name stays as typed";
    EXPECT_EQ(books_in_catalogue(), 6);
    EXPECT_FALSE(quit_posted());
}

TEST_F(OpenTest, APreviousCatalogueThatCannotBeReopenedEndsTheProgram) {
    open("six.db");
    // Renamed while it is open: the catalogue stays usable until the dialog closes it, and only
    // the reopening by name fails. That gives two boxes in order, one for nothing.db and one for
    // the fall-back.
    ASSERT_EQ(std::rename("six.db", "moved.db"), 0);
    load({"nothing.db"});
    EXPECT_EQ(boxes(), (std::vector<std::string>{OPEN_ERROR, "FATAL ERROR|FATAL ERROR in OpenDLGProc:Re-OPENING FILE"}));
    EXPECT_TRUE(quit_posted());
    EXPECT_EQ(current_cursor(), CURSOR_ARROW);
}

TEST_F(OpenTest, ANameLongerThanTheLimitIsRefusedWithTheLimitAndLosesNothing) {
    open("six.db");
    const char* const too_long =
        "Open Error|File name too long: a DataBase name holds at most 127 characters, its extension included.";
    // The limit is 127 characters. The first name has 127 and would reach 130 with ".db" appended;
    // the second is 124 + 3 + 1 = 128, with the extension ".dbx" already there; the third has 303.
    struct Case {
        const char* name;
        std::string typed;
    } const cases[] = {
        {"no room left for .db", std::string(CATALOGUE_NAME_SIZE - 1, 'x')},
        {"one character too many", std::string(CATALOGUE_NAME_SIZE - 4, 'x') + ".db" + "x"},
        {"pasted far too long", std::string(300, 'x') + ".db"},
    };
    // Each pass expects exactly one box, so boxes() must hand over only those shown since it was
    // last asked.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(load({c.typed}), STILL_OPEN) << "the dialog stays open for a shorter name";
        EXPECT_EQ(boxes(), std::vector<std::string>{too_long});
        EXPECT_STREQ(current_file, "six.db");
        EXPECT_EQ(books_in_catalogue(), 6);
    }
}

TEST_F(OpenTest, AWholePathIsTypedAndTheFolderShowsItsEnd) {
    // A path far wider than the name box, typed key by key as a user does.
    std::string deep = "shelves";
    for (const char* part : {"/in-the-study", "/second-bookcase", "/top-row"}) deep += part;
    ASSERT_TRUE(std::filesystem::create_directories(deep));
    make_catalogue((deep + "/poetry.db").c_str(), {six_books()[0]});
    const std::string typed = deep + "/poetry.db";   // some 55 characters, the box shows about 23
    std::string directory_read, directory_shown;
    EXPECT_EQ(run_dialog(Open_Catalogue, [&](Window* dialog) {
                  Window* name = get_dlg_item(dialog, IDC_OPEN_NAME);
                  set_focus(name);
                  // Selects the filter that the box starts with, so that the Backspace clears it
                  // before the path is typed.
                  edit_set_sel(dialog, IDC_OPEN_NAME, 0, -1);
                  test_key(name, VK_BACK);
                  // Sent key by key, because a box that accepted only as much as fits its width
                  // would drop the rest here, while setting the text at once might not show it.
                  test_type(name, typed.c_str());
                  char text[CATALOGUE_NAME_SIZE + 1];
                  get_dlg_item_text(dialog, IDC_OPEN_NAME, text, sizeof text);
                  EXPECT_EQ(text, typed) << "the box takes the whole path";
                  test_click(get_dlg_item(dialog, IDC_OPEN_LOAD));
              }),
              1);
    EXPECT_TRUE(boxes().empty());
    EXPECT_EQ(current_file, typed);
    EXPECT_EQ(books_in_catalogue(), 1);

    // In that deep folder the directory text keeps its end in view.
    ASSERT_EQ(::chdir(deep.c_str()), 0);
    // Compares the directory control's full text with the part it draws. The last check, that the
    // drawn text is shorter, makes sure that the folder really was too long to fit.
    run_dialog(Open_Catalogue, [&](Window* dialog) {
        char text[RF_FILE_NAME_SIZE];
        get_dlg_item_text(dialog, IDC_OPEN_DIRECTORY, text, sizeof text);
        directory_read = text;
        directory_shown = shown_text(get_dlg_item(dialog, IDC_OPEN_DIRECTORY));
        end_dialog(dialog, IDCANCEL);
    });
    EXPECT_NE(directory_read.find("/top-row"), std::string::npos) << directory_read;
    // rfind with position 0 can match only at the very start, so a result of 0 means that the text
    // begins with 85, the Windows-1252 ellipsis.
    EXPECT_EQ(directory_shown.rfind("\x85", 0), 0u) << "an ellipsis first: " << directory_shown;
    EXPECT_NE(directory_shown.find("top-row"), std::string::npos) << directory_shown;
    EXPECT_LT(directory_shown.size(), directory_read.size());
}

TEST_F(OpenTest, FailedCloseAbandonsTheOpen) {
    make_catalogue("other.db", {six_books()[0]});
    open("six.db");
    // Set only after both catalogues are made and six.db is open, so that no close made by that
    // preparation can take the planned failure.
    DosFaultPlan plan;
    plan.call = DOS_CALL_CLOSE;
    plan.nth = 1;
    dos_fault_plan(plan);
    load({"other.db"});
    dos_fault_clear();
    // A single box: with the old catalogue not closed, the dialog must neither try other.db nor go
    // on to the fall-back, and either could add a message of its own.
    EXPECT_EQ(boxes(), std::vector<std::string>{"DataBase Error|Error -1 Closing Database"});
    EXPECT_STREQ(current_file, "six.db");
    EXPECT_EQ(grid.count, 6);
}

}  // namespace
