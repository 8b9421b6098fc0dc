/*
 * Drives the New dialog from the typed name to the resulting catalogue, grid and message boxes.
 * Each test starts with the six books of six.db open, queues the answers its boxes will need, then
 * calls create, which types a name and presses Create. Answers must be queued first because the
 * boxes come up while the dialog is still running. The failure tests check which catalogue remains
 * open when the close, the creation or the reopening fails.
 */
#include "features/catalogue_new.h"

#include "platform/dos/dos.h"
#include "session/grid_fixture.h"

namespace {

// In the "caption|text" form that boxes() returns.
const char* const REPLACE_SIX = "EditFile|Replace existing six.db?\rAll data in file to be replaced will be lost!";

// The message history is cleared after six.db is opened, so a test sees only the boxes of its own
// actions.
class NewTest : public GridTest {
protected:
    void SetUp() override {
        GridTest::SetUp();
        open_six();
        msgbox_clear();
    }
    // New... with `name` typed and Create pressed; what the box showed at first is kept.
    void create(const char* name) {
        run_dialog(New_Catalogue, [this, name](Window* dialog) {
            char text[CATALOGUE_NAME_SIZE];
            // Read before the box is overwritten, as this is the only moment the name it was
            // opened with can be seen.
            get_dlg_item_text(dialog, IDC_NEW_NAME, text, sizeof text);
            first_text = text;
            set_dlg_item_text(dialog, IDC_NEW_NAME, name);
            test_click(get_dlg_item(dialog, IDC_NEW_CREATE));
        });
    }
    std::string first_text;
};

TEST_F(NewTest, CreatesAnEmptyCatalogueAndResetsTheGrid) {
    // The grid is moved off its origin first; otherwise the zeros expected below would hold even
    // without a reset.
    grid.top = 2;
    grid.highlight = 3;
    send_message(window, WM_HSCROLL, SB_LINEDOWN, 0);
    create("fresh.db");
    EXPECT_EQ(first_text, "six.db") << "the box starts with the open catalogue's name";
    EXPECT_TRUE(boxes().empty());
    EXPECT_STREQ(current_file, "fresh.db");
    EXPECT_EQ(grid.count, 0);
    EXPECT_EQ(grid.top, 0);
    EXPECT_EQ(grid.highlight, 0);
    EXPECT_EQ(grid.left_column, 0);
    int lo = -1, hi = -1;
    get_scroll_range(window, SB_VERT, &lo, &hi);
    EXPECT_EQ(hi, 0);
    EXPECT_EQ(books_in_catalogue(), 0);
    const std::vector<DrawOp> ops = paint();
    EXPECT_TRUE(column_texts(ops, column_x(0)).empty());
    EXPECT_TRUE(has_text(ops, "00000", grid.counter_x[1], COUNTER_Y, rgb(0, 0, 255)));
}

// A name typed with an accented letter (Windows-1252 in the box) is the file of that name as the
// file system spells it (UTF-8): the one the Open dialog lists, asked about before it is replaced.
TEST_F(NewTest, AnAccentedNameIsTheFileOfThatNameOnDisk) {
    create("Th\xe9.db");
    EXPECT_TRUE(boxes().empty());
    EXPECT_STREQ(current_file, "Th\xe9.db");
    EXPECT_TRUE(dos_exists("Th\xc3\xa9.db")) << "the file has its UTF-8 name";
    EXPECT_FALSE(dos_exists("Th\xe9.db"));

    // The first create left the file on disk, so the same name now raises the replace question;
    // Cancel keeps the catalogue just made.
    msgbox_queue_answer(IDCANCEL);
    create("Th\xe9.db");
    EXPECT_EQ(boxes(), std::vector<std::string>{"EditFile|Replace existing Th\xe9.db?\rAll data in file to be replaced will be lost!"});
    EXPECT_STREQ(current_file, "Th\xe9.db");
}

TEST_F(NewTest, NamesThatAreNotCreated) {
    struct Case {
        const char* name;
        int answer;              // to the box, when one is expected
        const char* box;         // "caption|text", or "" for none
    } cases[] = {
        {"", 0, ""},
        {"new*.db", IDOK, "Error|Wildcards not allowed."},
        {"ne?.db", IDOK, "Error|Wildcards not allowed."},
        {"six.db", IDCANCEL, REPLACE_SIX},
    };
    // The cases share one open catalogue, which works because none of them may change it: each is
    // turned down before Create_Catalogue is called.
    for (const Case& c : cases) {
        // Queued only where a box is expected: the empty name is refused silently, and an unused
        // answer would be left for a later case's box.
        if (c.answer != 0) msgbox_queue_answer(c.answer);
        create(c.name);
        const std::vector<std::string> shown = boxes();
        if (c.box[0] == '\0') {
            EXPECT_TRUE(shown.empty()) << c.name;
        } else {
            EXPECT_EQ(shown, std::vector<std::string>{c.box}) << c.name;
        }
        EXPECT_EQ(active_modal_dialog(), nullptr) << "the dialog closes after its message: " << c.name;
        EXPECT_STREQ(current_file, "six.db") << c.name;
        EXPECT_EQ(books_in_catalogue(), 6) << "the open catalogue is left as it was: " << c.name;
    }
}

// Create_Catalogue closes six.db before deleting it and then creates it afresh, so the name stays
// while the count falls from 6 to 0.
TEST_F(NewTest, ReplacingTheOpenCatalogueDeletesItOnceClosed) {
    msgbox_queue_answer(IDOK);
    create("six.db");
    ASSERT_EQ(msgbox_history().size(), 1u);
    EXPECT_EQ(msgbox_history()[0].flags, static_cast<uint32_t>(MB_ICONERROR | MB_OKCANCEL | MB_DEFBUTTON2));
    EXPECT_STREQ(current_file, "six.db");
    EXPECT_EQ(grid.count, 0);
    EXPECT_EQ(books_in_catalogue(), 0);
}

TEST_F(NewTest, EnterAndEnterAgainKeepsTheOpenCatalogue) {
    // The box comes filled with the open catalogue's name; Enter presses Create, and the question
    // that follows answers Enter with its default button, Cancel.
    ASSERT_EQ(run_dialog(New_Catalogue, [](Window* dialog) { test_key(get_dlg_item(dialog, IDC_NEW_NAME), VK_RETURN); }), 1);
    ASSERT_EQ(msgbox_history().size(), 1u);
    EXPECT_EQ("EditFile|" + msgbox_history()[0].text, REPLACE_SIX);
    EXPECT_EQ(msgbox_history()[0].result, IDCANCEL);
    EXPECT_STREQ(current_file, "six.db");
    EXPECT_EQ(books_in_catalogue(), 6);
}

TEST_F(NewTest, FailedCreationIsRetriedThenFallsBackToThePreviousCatalogue) {
    // One answer for each failed attempt: Retry loops back to rf_create, which fails again as the
    // folder does not exist, and Cancel then reopens six.db. Hence two identical boxes.
    msgbox_queue_answer(IDRETRY);
    msgbox_queue_answer(IDCANCEL);
    create("missing/new.db");
    const char* const failed = "DataBase Error|DataBase Error -1, refer to ERROR APPENDIX";
    EXPECT_EQ(boxes(), (std::vector<std::string>{failed, failed}));
    EXPECT_STREQ(current_file, "six.db");
    EXPECT_EQ(books_in_catalogue(), 6);
    EXPECT_EQ(grid.count, 6);
}

// From the new folder the relative name six.db no longer leads to the file, so the six books can
// come back only if the reopening uses the full path. current_file still shows the short name.
TEST_F(NewTest, FallBackReopensByTheAbsoluteNameAfterTheDirectoryChanged) {
    ASSERT_EQ(::mkdir("elsewhere", 0777), 0);
    ASSERT_EQ(::chdir("elsewhere"), 0);
    msgbox_queue_answer(IDCANCEL);
    create("missing/new.db");
    EXPECT_STREQ(current_file, "six.db") << "the name stays as typed";
    EXPECT_EQ(books_in_catalogue(), 6);
}

TEST_F(NewTest, FailedFallBackLeavesNoCatalogueOpenAndAnEmptyGrid) {
    // Moving the file leaves nothing under the old name, so once the creation has failed and been
    // cancelled, reopening fails too and the catalogue is forgotten.
    ASSERT_EQ(std::rename("six.db", "moved.db"), 0);
    msgbox_queue_answer(IDCANCEL);
    create("missing/new.db");
    EXPECT_STREQ(current_file, "");
    EXPECT_EQ(grid.count, 0);
    int lo = -1, hi = -1;
    get_scroll_range(window, SB_VERT, &lo, &hi);
    EXPECT_EQ(hi, 0);
    // The engine handle must be closed as well, not just the name and the grid emptied: even a
    // first step has to fail.
    EXPECT_NE(rf_step(&catalogue, KEY_TITLE, RF_FIRST), RF_OK);
    const std::vector<DrawOp> ops = paint();
    EXPECT_TRUE(column_texts(ops, column_x(0)).empty());
    for (const DrawOp& op : ops) EXPECT_FALSE(op.kind == DrawOp::Text && op.y1 == 4) << "no counter: " << op.text;
}

TEST_F(NewTest, FailedCloseAbandonsTheNew) {
    // Makes the first close call fail. Create_Catalogue must then return before it deletes or
    // creates a file, which is why other.db is absent and the grid keeps its 6.
    DosFaultPlan plan;
    plan.call = DOS_CALL_CLOSE;
    plan.nth = 1;
    dos_fault_plan(plan);
    msgbox_queue_answer(IDOK);
    create("other.db");
    // Lifted before the checks, so that no later file call runs under the plan.
    dos_fault_clear();
    EXPECT_EQ(boxes(), std::vector<std::string>{"DataBase Error|Error -1 Closing Database"});
    EXPECT_FALSE(dos_exists("other.db"));
    EXPECT_STREQ(current_file, "six.db");
    EXPECT_EQ(grid.count, 6);
}

}  // namespace
