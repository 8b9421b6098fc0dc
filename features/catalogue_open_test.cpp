#include "features/catalogue_open.h"

#include <fstream>
#include <functional>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "features/add_dialog.h"
#include "features/catalogue_new.h"
#include "features/delete_dialog.h"
#include "features/modify_dialog.h"
#include "platform/dos/dos.h"
#include "session/grid_fixture.h"

namespace {

const std::string OPEN_ERROR = "Open Error|Error Opening File: Select a valid DataBase";
// The box with its second line, the cause.
const std::string NOT_A_CATALOGUE = OPEN_ERROR + "\rThe file is not a DataBase, or it was cut short.";
const std::string NO_SUCH_FILE = OPEN_ERROR + "\rThere is no such file.";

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

// Every catalogue New makes opens again by the name it is listed under, typed or double-clicked in
// the list of every file; a name typed with a full stop at its end means the name without one.
TEST_F(OpenTest, EveryNameNewMakesReopens) {
    struct Case {
        const char* made;
        std::vector<const char*> typed;
    } const cases[] = {
        {"mybooks", {"mybooks", "mybooks."}},
        {"my.books", {"my.books"}},
        {"my.own.books.db", {"my.own.books.db"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.made);
        run_dialog(New_Catalogue, [&](Window* dialog) {
            set_dlg_item_text(dialog, IDC_NEW_NAME, c.made);
            test_click(get_dlg_item(dialog, IDC_NEW_CREATE));
        });
        ASSERT_STREQ(current_file, c.made);
        ASSERT_EQ(std::vector<std::string>(), boxes());
        for (const char* typed : c.typed) {
            SCOPED_TRACE(typed);
            open("six.db");
            EXPECT_EQ(load({typed}), 1);
            EXPECT_EQ(boxes(), std::vector<std::string>());
            EXPECT_STREQ(current_file, c.made);
        }
        // A double click on the name in the list of every file ("*").
        open("six.db");
        run_dialog(Open_Catalogue, [&](Window* dialog) {
            set_dlg_item_text(dialog, IDC_OPEN_NAME, "*");
            test_click(get_dlg_item(dialog, IDC_OPEN_LOAD));
            const std::vector<std::string> lines = list_lines(dialog);
            const auto at = std::find(lines.begin(), lines.end(), c.made);
            ASSERT_NE(at, lines.end());
            test_pick(dialog, IDC_OPEN_LIST, static_cast<int>(at - lines.begin()), true);
        });
        EXPECT_EQ(boxes(), std::vector<std::string>());
        EXPECT_STREQ(current_file, c.made);
        Open_Reset_Filters();
    }
}

TEST_F(OpenTest, AFileThatIsNoCatalogueFallsBackToThePreviousOne) {
    open("six.db");
    grid.top = 2;
    paint();
    std::ofstream("notes.db") << "shopping list: bread, milk\n";
    load({"notes.db"});
    EXPECT_EQ(boxes(), std::vector<std::string>{NOT_A_CATALOGUE});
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
    EXPECT_EQ(boxes(), std::vector<std::string>{NOT_A_CATALOGUE});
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
        ASSERT_NE(sub, lines.end());
        test_pick(dialog, IDC_OPEN_LIST, static_cast<int>(sub - lines.begin()));
        char text[CATALOGUE_NAME_SIZE];
        get_dlg_item_text(dialog, IDC_OPEN_NAME, text, sizeof text);
        EXPECT_STREQ(text, "sub/*.db");
        test_click(get_dlg_item(dialog, IDC_OPEN_LOAD));   // into the folder
        lists.push_back(list_lines(dialog));
        set_dlg_item_text(dialog, IDC_OPEN_NAME, "nothing.db");
        test_click(get_dlg_item(dialog, IDC_OPEN_LOAD));
    });
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_TRUE(holds(lists[0], "inner.db"));
    EXPECT_EQ(boxes(), std::vector<std::string>{NO_SUCH_FILE});
    EXPECT_STREQ(current_file, "six.db") << "the name stays as typed";
    EXPECT_EQ(books_in_catalogue(), 6);
    EXPECT_FALSE(quit_posted());
}

TEST_F(OpenTest, APreviousCatalogueThatCannotBeReopenedEndsTheProgram) {
    open("six.db");
    ASSERT_EQ(std::rename("six.db", "moved.db"), 0);
    load({"nothing.db"});
    EXPECT_EQ(boxes(), (std::vector<std::string>{NO_SUCH_FILE, "FATAL ERROR|FATAL ERROR in OpenDLGProc:Re-OPENING FILE"}));
    EXPECT_TRUE(quit_posted());
    EXPECT_EQ(current_cursor(), CURSOR_ARROW);
}

TEST_F(OpenTest, ANameLongerThanTheLimitIsRefusedWithTheLimitAndLosesNothing) {
    open("six.db");
    const char* const too_long =
        "Open Error|File name too long: a DataBase name holds at most 127 characters, its extension included.";
    struct Case {
        const char* name;
        std::string typed;
    } const cases[] = {
        {"no room left for .db", std::string(CATALOGUE_NAME_SIZE - 1, 'x')},
        {"one character too many", std::string(CATALOGUE_NAME_SIZE - 4, 'x') + ".db" + "x"},
        {"pasted far too long", std::string(300, 'x') + ".db"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(load({c.typed}), STILL_OPEN) << "the dialog stays open for a shorter name";
        EXPECT_EQ(boxes(), std::vector<std::string>{too_long});
        EXPECT_STREQ(current_file, "six.db");
        EXPECT_EQ(books_in_catalogue(), 6);
    }
    // A catalogue New makes in its place takes changes again.
    run_dialog(New_Catalogue, [](Window* dialog) {
        set_dlg_item_text(dialog, IDC_NEW_NAME, "fresh.db");
        test_click(get_dlg_item(dialog, IDC_NEW_CREATE));
    });
    EXPECT_STREQ(current_file, "fresh.db");
    EXPECT_FALSE(Refuse_Read_Only(window));
    EXPECT_TRUE(boxes().empty());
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

namespace {

// Runs `check` as a user without the rights of root (nobody), in a child process when the tests run
// as root: the permissions below mean nothing to root. True when the check held.
bool as_plain_user(const std::function<bool()>& check) {
    if (::geteuid() != 0) return check();
    const pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) {
        const bool ok = ::setgid(65534) == 0 && ::setuid(65534) == 0 && check();
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class OpenCauseTest : public OpenTest {
protected:
    void SetUp() override {
        OpenTest::SetUp();
        ASSERT_EQ(::chmod(scratch, 0755), 0);   // the plain user reaches the test's folder
    }
    void TearDown() override {
        ::chmod(scratch, 0755);
        ::chmod("six.db", 0644);
        OpenTest::TearDown();
    }
    // Opens six.db as the Open dialog's Load does; true when the box texts are `want`.
    bool open_says(const std::vector<std::string>& want) {
        const bool opened = Open_Catalogue_Named(window, "six.db");
        const std::vector<std::string> got = boxes();
        if (got != want) std::fprintf(stderr, "boxes: %s\n", testing::PrintToString(got).c_str());
        return got == want && opened == want.empty();
    }
};

const std::string READ_ONLY_REFUSAL =
    "Read-Only DataBase|This DataBase can only be read: its books can be viewed and printed, not added, changed or deleted.";

// What the plain user's open finds; the child process touches no window.
bool plain_open(const char* name, int16_t want_status, CatalogueAccess want_access, const char* want_cause) {
    const int16_t status = Open_Catalogue_File(name);
    const bool ok = status == want_status && (status != RF_OK || catalogue_access == want_access) &&
                    std::string(status == RF_OK ? "" : Open_Failure_Cause(name, status)) == want_cause;
    if (!ok) std::fprintf(stderr, "open %s: %d, access %d, cause %s\n", name, status, catalogue_access, Open_Failure_Cause(name, status));
    if (status == RF_OK) rf_close(&catalogue);
    return ok;
}

TEST_F(OpenCauseTest, AFileThatMayOnlyBeReadOpensReadOnly) {
    ASSERT_EQ(::chmod("six.db", 0444), 0);
    EXPECT_TRUE(as_plain_user([] { return plain_open("six.db", RF_OK, CATALOGUE_READ_ONLY_FILE, ""); }));
    ASSERT_EQ(::chmod("six.db", 0), 0);
    EXPECT_TRUE(as_plain_user([] {
        return plain_open("six.db", RF_NOT_FOUND, CATALOGUE_WRITABLE, "Permission denied: the file cannot be read.");
    }));
    // A writable file in a folder no one may write: it opens, but no journal can be made for a change.
    ASSERT_EQ(::chmod("six.db", 0666), 0);
    ASSERT_EQ(::chmod(scratch, 0555), 0);
    EXPECT_TRUE(as_plain_user([] { return plain_open("six.db", RF_OK, CATALOGUE_READ_ONLY_FOLDER, ""); }));
}

// A catalogue that can only be read shows its books and refuses every change with its reason.
TEST_F(OpenCauseTest, AReadOnlyCatalogueRefusesEveryChange) {
    open("six.db");
    for (const CatalogueAccess access : {CATALOGUE_READ_ONLY_FILE, CATALOGUE_READ_ONLY_FOLDER}) {
        catalogue_access = access;
        const std::string refusal = access == CATALOGUE_READ_ONLY_FILE
            ? READ_ONLY_REFUSAL
            : "Read-Only DataBase|The folder of this DataBase cannot be written, so no change can be kept safe: its books "
              "can be viewed and printed, not added, changed or deleted.";
        Open_Add_Dialog(window);
        EXPECT_EQ(boxes(), std::vector<std::string>{refusal});
        // Delete and Modify show the book and refuse at their buttons; the dialog stays.
        using Launcher = intptr_t (*)(Window*);
        const std::pair<Launcher, int> book_dialogs[] = {{Open_Delete_Dialog, IDC_DELETE_RECORD}, {Open_Modify_Dialog, IDC_MODIFY_RECORD}};
        for (const auto& [launcher, button] : book_dialogs) {
            bool stayed = false;
            std::string title;
            run_dialog(launcher, [&, button = button](Window* dialog) {
                char text[TITLE_SIZE];
                get_dlg_item_text(dialog, IDC_BOOK_TITLE, text, sizeof text);
                title = text;
                test_click(get_dlg_item(dialog, button));
                stayed = active_modal_dialog() == dialog;
                end_dialog(dialog, IDCANCEL);
            });
            EXPECT_EQ(title, "Anna Karenina");
            EXPECT_TRUE(stayed);
            EXPECT_EQ(boxes(), std::vector<std::string>{refusal});
        }
        EXPECT_EQ(books_in_catalogue(), 6);
    }
}

TEST_F(OpenCauseTest, EachFailedOpenNamesItsCause) {
    ASSERT_EQ(::mkdir("folder.db", 0755), 0);
    EXPECT_FALSE(Open_Catalogue_Named(window, "folder.db"));
    EXPECT_EQ(boxes(), std::vector<std::string>{OPEN_ERROR + "\rThat name is a folder."});
    // A file another program holds.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        RecordFile held{};
        char work[CATALOGUE_WORK_SIZE];
        const char opened = rf_open(&held, "six.db", work, CATALOGUE_WORK_SIZE) == RF_OK ? 'y' : 'n';
        if (::write(ready[1], &opened, 1) != 1) ::_exit(1);
        ::pause();
        ::_exit(0);
    }
    char opened = 0;
    ASSERT_EQ(::read(ready[0], &opened, 1), 1);
    EXPECT_EQ(opened, 'y');
    EXPECT_TRUE(open_says({OPEN_ERROR + "\rThe file is in use by another program."}));
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);
}

// Were a change tried in a folder that cannot be written, its failure names the folder.
TEST_F(OpenCauseTest, AJournalThatCannotBeMadeNamesTheFolder) {
    open("six.db");
    ASSERT_EQ(::chmod(scratch, 0555), 0);
    const bool folder_refuses = !dos_folder_writable(current_path);
    Show_DataBase_Error(window, RF_IO_ERROR);
    const std::vector<std::string> shown = boxes();
    ASSERT_EQ(shown.size(), 1u);
    if (folder_refuses)
        EXPECT_NE(shown[0].find("\rThe folder of the DataBase cannot be written, so the journal"), std::string::npos) << shown[0];
    else
        EXPECT_EQ(shown[0], "DataBase Error|DataBase Error -4, refer to ERROR APPENDIX");   // root may write it all the same
}

}  // namespace
