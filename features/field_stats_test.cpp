// The field statistics' tally and the GO TO walk on a small catalogue.
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "features/field_stats.h"
#include "features/stats_fixture.h"
#include "shell/dispatch.h"

namespace {

// The context is the caller's vector of lines. Storing each line as a std::string copies its text,
// so nothing here depends on the buffer behind line after the call returns.
void collect(void* context, const char* line) { static_cast<std::vector<std::string>*>(context)->push_back(line); }

// The catalogue members file, work and name used by these tests come from the base fixture.
class FieldStatsTally : public StatsTallyTest {
protected:
    // Returns the lines in the order the sink received them. A walk that stops elsewhere than want
    // is recorded as a failure without ending the test, so the caller still gets to compare the
    // lines.
    std::vector<std::string> tally(int16_t key, StatsWalk want = STATS_WALK_DONE) {
        std::vector<std::string> lines;
        EXPECT_EQ(Tally_Field_Stats(&file, key, collect, &lines), want);
        return lines;
    }
};

using Lines = std::vector<std::string>;

// The catalogue holds six books, so the counts of each expected list add up to 6. For the last
// names that is 2 + 1 + 3.
TEST_F(FieldStatsTally, EachValueOnceWithItsCountInKeyOrder) {
    make_authors_catalogue(&file, work, name);
    EXPECT_EQ(tally(KEY_AUTHOR_LAST), (Lines{"00002 Austen", "00001 Bront\xEB", "00003 Dickens"}));
    EXPECT_EQ(tally(KEY_AUTHOR_FIRST), (Lines{"00003 Charles", "00001 Charlotte", "00002 Jane"}));
    EXPECT_EQ(tally(KEY_PUBLISHER), (Lines{"00001 Collins", "00002 Everyman", "00003 Penguin"}));
    // Books without a subject are counted under the empty value.
    EXPECT_EQ(tally(KEY_SUBJECT), (Lines{"00002 ", "00001 Essay", "00003 Novel"}));
    EXPECT_EQ(tally(KEY_LOCATION), (Lines{"00001 Attic", "00003 Shelf A", "00002 Shelf B"}));
}

// A value's count is complete only when a different value follows, and the last value has no
// follower. The tally therefore has to hand out one more line when the index ends, and here that
// line is Brontë with a single book.
TEST_F(FieldStatsTally, TheLastValueIsListedEvenWithOneBook) {
    make_open_catalogue(&file, work, name,
                   {{"Emma", "Austen", "Jane", "A", "", "0001", ""},
                    {"Persuasion", "Austen", "Jane", "B", "", "0001", ""},
                    {"Jane Eyre", "Bront\xEB", "Charlotte", "C", "", "0001", ""}});
    EXPECT_EQ(tally(KEY_AUTHOR_LAST), (Lines{"00002 Austen", "00001 Bront\xEB"}));
    // Every publisher different: each with 1, in the publishers' order.
    EXPECT_EQ(tally(KEY_PUBLISHER), (Lines{"00001 A", "00001 B", "00001 C"}));
}

TEST_F(FieldStatsTally, AClosedCatalogueFailsAtTheFirstStepWithNoLines) {
    make_authors_catalogue(&file, work, name);
    rf_close(&file);
    EXPECT_EQ(tally(KEY_AUTHOR_LAST, STATS_FIRST_STEP_FAILED), Lines{});
    // Starting at -1 separates an untouched result from a real position, since 0 is a valid
    // answer. A failed search must leave the caller's variable alone.
    int32_t position = -1;
    EXPECT_EQ(Find_Value_Position(&file, KEY_AUTHOR_LAST, "Austen", &position), STATS_FIRST_STEP_FAILED);
    EXPECT_EQ(position, -1);
}

TEST_F(FieldStatsTally, GoToFindsTheFirstBookOfAValue) {
    make_authors_catalogue(&file, work, name);
    // Positions count from 0 in the order of the case's own key, so each is the number of books
    // sorted before the value. For Novel that is 2 books without a subject plus 1 Essay, which
    // gives 3; for Shelf B it is 1 Attic plus 3 Shelf A, which gives 4.
    struct Case {
        int16_t key;
        const char* value;
        StatsWalk walk;
        int32_t position;
    } const cases[] = {
        {KEY_AUTHOR_LAST, "Austen", STATS_WALK_DONE, 0},    // the very first book
        {KEY_AUTHOR_LAST, "Dickens", STATS_WALK_DONE, 3},   // after Austen, Austen, Brontë
        {KEY_SUBJECT, "", STATS_WALK_DONE, 0},
        {KEY_SUBJECT, "Novel", STATS_WALK_DONE, 3},
        {KEY_LOCATION, "Shelf B", STATS_WALK_DONE, 4},
        {KEY_AUTHOR_LAST, "Zola", STATS_NEXT_STEP_FAILED, -1},   // gone since the list was made
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        int32_t position = -1;
        EXPECT_EQ(Find_Value_Position(&file, c.key, c.value, &position), c.walk);
        EXPECT_EQ(position, c.position);
    }
}

TEST(FieldStatsLine, TheValueFollowsTheCountAndOneBlank) {
    // The value starts after the first blank, not at a fixed offset, because %05d is a minimum
    // width and 123456 prints with six digits. Exactly one blank is dropped: a second one belongs
    // to the value, and so do blanks further on, as in Shelf A.
    struct Case {
        const char* line;
        const char* value;
    } const cases[] = {
        {"00003 Dickens", "Dickens"},
        {"00002 ", ""},
        {"00001 Shelf A", "Shelf A"},
        {"00001  Leading blank", " Leading blank"},
        {"123456 Common", "Common"},   // six digits once a value has 100,000 books
        {"", ""},
    };
    for (const Case& c : cases) {
        char value[STATS_VALUE_SIZE];
        Stats_Line_Value(c.line, value);
        EXPECT_STREQ(value, c.value) << c.line;
    }
}

// ---- The dialogs, opened from the menu commands on a catalogue open in the shell.

struct StatsSeen {
    bool shown = false;
    std::string caption;
    Lines lines;
};

// Reads the lines back in the order the list box holds them, which is its text order and not the
// key order of the tally.
Lines list_lines(Window* dialog) {
    Lines out;
    for (int i = 0; i < list_get_count(dialog, IDC_STATS_LIST); ++i) {
        char text[STATS_LINE_SIZE];
        list_get_text(dialog, IDC_STATS_LIST, i, text, sizeof text);
        out.emplace_back(text);
    }
    return out;
}

// Gives menu command `command`; when a dialog opens, notes it, runs `act` on it and presses Done.
std::shared_ptr<StatsSeen> run_command(int command, std::function<void(Window*)> act = {}, int wait_ms = 1000) {
    // Held by shared_ptr and captured by value because the watch can outlive this function: when
    // no dialog opens, the command returns at once while the watch still waits for up to wait_ms.
    auto seen = std::make_shared<StatsSeen>();
    when_modal(
        [seen, act, command](Window* dialog) {
            // A null dialog means the wait ended without one, so shown stays false.
            if (dialog == nullptr) return;
            seen->shown = true;
            char caption[80];
            get_window_text(dialog, caption, sizeof caption);
            seen->caption = caption;
            seen->lines = list_lines(dialog);
            if (command == 4024) save_window_png(dialog, build_file("author_last_stats.png").c_str());
            if (act) act(dialog);
            // The modal dialog keeps the dispatch below from returning until it is closed, so this
            // click must come last, after act.
            test_click(get_dlg_item(dialog, IDCANCEL));
        },
        wait_ms);
    // The watch has to be set before this call. The command counts as handled, with 1, even when
    // no dialog opens.
    EXPECT_EQ(Dispatch_Command(nullptr, WM_COMMAND, command, 0), 1);
    return seen;
}

// GO TO works on the list's current selection, so the line is selected before the button is
// clicked.
void go_to_line(Window* dialog, int index) {
    list_set_cur_sel(dialog, IDC_STATS_LIST, index);
    test_click(get_dlg_item(dialog, IDC_STATS_GOTO));
}

using FieldStatsDialog = StatsDialogTest;

TEST_F(FieldStatsDialog, EachListByCountAndGoToItsValue) {
    open(make_authors_catalogue);
    struct Case {
        int command;
        const char* caption;
        Lines lines;   // as the list shows them: fewest books first
        int pick;
        const FieldStats* stats;
        int32_t top;   // the first book with the picked value, in that field's order
    } const cases[] = {
        {4024, "Author LastName Statistics", {"00001 Bront\xEB", "00002 Austen", "00003 Dickens"}, 2,
         &STATS_AUTHOR_LAST, 3},
        {4023, "Author FirstName Statistics", {"00001 Charlotte", "00002 Jane", "00003 Charles"}, 1,
         &STATS_AUTHOR_FIRST, 4},
        {4025, "Publisher Statistics", {"00001 Collins", "00002 Everyman", "00003 Penguin"}, 0, &STATS_PUBLISHER, 0},
        {4026, "Subject Statistics", {"00001 Essay", "00002 ", "00003 Novel"}, 2, &STATS_SUBJECT, 3},
        {4027, "Location Statistics", {"00001 Attic", "00002 Shelf B", "00003 Shelf A"}, 1, &STATS_LOCATION, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        // GO TO leaves its columns behind, so each case starts again from the default view. The
        // highlight is set to 2 so that its return to 0 can be seen.
        Grid_Set_Default_View();
        grid.highlight = 2;
        std::string picked_value;
        auto seen = run_command(c.command, [&](Window* dialog) {
            go_to_line(dialog, c.pick);
            // Skips five digits and the blank, which fits because the counts here stay below
            // 100,000. The list is still readable after GO TO because the dialog stays open.
            picked_value = list_lines(dialog)[c.pick].substr(6);
        });
        ASSERT_TRUE(seen->shown);
        EXPECT_EQ(seen->caption, c.caption);
        EXPECT_EQ(seen->lines, c.lines);
        for (int i = 0; i < STATS_COLUMNS; ++i) {
            EXPECT_EQ(grid.column_field[i], c.stats->column_field[i]) << i;
            EXPECT_STREQ(grid.column_title[i], c.stats->column_title[i]) << i;
            EXPECT_EQ(grid.column_width[i], c.stats->column_width[i]) << i;
        }
        EXPECT_EQ(grid.top, c.top);
        EXPECT_EQ(grid.highlight, 0);
        // The grid's first row, read for the repaint, is that book.
        EXPECT_EQ(Book_Field(&grid.rows[0], c.stats->key - 1), picked_value);
        EXPECT_TRUE(msgbox_history().empty());
    }
    // The arrangements differ from the start-up view: "Pages", not "Page".
    EXPECT_STREQ(STATS_AUTHOR_LAST.column_title[5], "Pages");
}

TEST_F(FieldStatsDialog, GoToWithoutASelectionWarnsAndChangesNothing) {
    open(make_authors_catalogue);
    // A position other than 0 shows that the grid was not scrolled back to the start either.
    grid.top = 1;
    for (const FieldStats* stats : {&STATS_AUTHOR_LAST, &STATS_PUBLISHER, &STATS_SUBJECT, &STATS_LOCATION}) {
        SCOPED_TRACE(stats->template_name);
        msgbox_clear();
        Window* owner = nullptr;
        run_command(stats->command, [&](Window* dialog) {
            // The dialog's window is noted while it exists, to check afterwards that the warning
            // was owned by the dialog and not by the main window.
            owner = dialog;
            test_click(get_dlg_item(dialog, IDC_STATS_GOTO));
        });
        ASSERT_EQ(msgbox_history().size(), 1u);
        EXPECT_EQ(msgbox_history()[0].text, stats->no_selection_text);
        EXPECT_EQ(msgbox_history()[0].caption, "No Selection");
        EXPECT_EQ(msgbox_history()[0].flags & MB_ICON_MASK, MB_ICONEXCLAMATION);
        EXPECT_EQ(msgbox_history()[0].owner, owner);
        EXPECT_EQ(grid.column_field[0], KEY_TITLE);
        EXPECT_STREQ(grid.column_title[5], "Page");
        EXPECT_EQ(grid.top, 1);
    }
}

TEST_F(FieldStatsDialog, NothingOpensWithoutBooks) {
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "no catalogue" : "an empty catalogue");
        if (pass == 1) open([](RecordFile* file, char* work, const std::string& n) { make_open_catalogue(file, work, n, {}); });
        std::vector<std::shared_ptr<StatsSeen>> seen;
        // Six watches of 50 ms each are started without waiting for one another, so their results
        // are kept and checked together after the pause below.
        for (int command = 4023; command <= 4028; ++command) seen.push_back(run_command(command, {}, 50));
        // Long enough for any dialog to have shown, and for the watches to end before the next test.
        for (int i = 0; i < 10; ++i) {
            process_pending_messages();
            usleep(10000);
        }
        for (const auto& s : seen) EXPECT_FALSE(s->shown);
        EXPECT_TRUE(msgbox_history().empty());
    }
}

TEST_F(FieldStatsDialog, EngineFailuresAreReportedByTheDialog) {
    open(make_authors_catalogue);
    // The tally: the handle closed behind the shell's back, the list stays empty.
    rf_close(&catalogue);
    Window* owner = nullptr;
    auto seen = run_command(4024, [&](Window* dialog) { owner = dialog; });
    ASSERT_TRUE(seen->shown);
    EXPECT_EQ(seen->lines, Lines{});
    ASSERT_EQ(msgbox_history().size(), 1u);
    EXPECT_EQ(msgbox_history()[0].text, "Error Seq'ing First in Stat_Last");
    EXPECT_EQ(msgbox_history()[0].caption, "ERROR");
    EXPECT_EQ(msgbox_history()[0].flags & MB_ICON_MASK, MB_ICONSTOP);
    EXPECT_EQ(msgbox_history()[0].owner, owner);

    // GO TO: the columns are re-arranged, the grid stays where it was.
    ASSERT_EQ(rf_open(&catalogue, name.c_str(), catalogue_work, CATALOGUE_WORK_SIZE), RF_OK);
    msgbox_clear();
    grid.top = 2;
    // By now the list has been filled, so closing the file here makes only the walk of GO TO fail.
    run_command(4027, [](Window* dialog) {
        rf_close(&catalogue);
        go_to_line(dialog, 0);
    });
    ASSERT_EQ(msgbox_history().size(), 1u);
    EXPECT_EQ(msgbox_history()[0].text, "Error Seq'ing First in Stat_Location - GOTO");
    EXPECT_EQ(msgbox_history()[0].caption, "ERROR");
    // The columns are set before the search for the value and are not put back when it fails.
    EXPECT_EQ(grid.column_field[0], KEY_LOCATION);
    EXPECT_EQ(grid.top, 2);
}

}  // namespace
