/*
 * Counts the books of each distinct value of one indexed field, lists the counts in a dialog and
 * takes the grid to a chosen value. Show_Field_Stats runs the dialog with the procedure of its
 * FieldStats, and the first WM_INITDIALOG tallies the index into the list box. The tally jumps
 * from value to value by index positions and falls back on reading every book when a position
 * cannot be had. GO TO turns the selected line back into its value, finds that value's first
 * position and moves the grid there. All reads land in current_book, so book_fields must point at
 * it before any of them.
 */
#include "features/field_stats.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/rf_rank.h"

#include "session/catalogue_file.h"
#include "session/dialogs.h"
#include "session/grid.h"

// The three lists run in parallel: position i gives one column's field number, heading and width,
// so here field 2 leads under "Last", 15 wide. An entry moved in one list must move in the other
// two. Each set names the fields 1 to 7 once, with the dialog's own field first.
const FieldStats STATS_AUTHOR_LAST{
    CMD_STATS_AUTHOR_LAST, "AUTHOR_LAST_STATS", "Stat_Last", KEY_AUTHOR_LAST, "You have not Selected an Author Name",
    {2, 3, 1, 4, 5, 6, 7},
    {"Last", "First", "Title", "Pub.", "Subject", "Pages", "Location"},
    {15, 15, 40, 15, 25, 5, 25}};
const FieldStats STATS_AUTHOR_FIRST{
    CMD_STATS_AUTHOR_FIRST, "AUTHOR_FIRST_STATS", "Stat_First", KEY_AUTHOR_FIRST, "You have not Selected an Author Name",
    {3, 2, 1, 4, 5, 6, 7},
    {"First", "Last", "Title", "Pub.", "Subject", "Pages", "Location"},
    {15, 15, 40, 15, 25, 5, 25}};
const FieldStats STATS_PUBLISHER{
    CMD_STATS_PUBLISHER, "AUTHOR_PUBLISHER_STATS", "Stat_Publisher", KEY_PUBLISHER, "You have not Selected A Publisher",
    {4, 1, 3, 2, 5, 6, 7},
    {"Pub.", "Title", "First", "Last", "Subject", "Pages", "Location"},
    {15, 40, 15, 15, 25, 5, 25}};
const FieldStats STATS_SUBJECT{
    CMD_STATS_SUBJECT, "AUTHOR_SUBJECT_STATS", "Stat_Subject", KEY_SUBJECT, "You have not Selected a Subject",
    {5, 1, 3, 2, 4, 6, 7},
    {"Subject", "Title", "First", "Last", "Pub.", "Pages", "Location"},
    {25, 40, 15, 15, 15, 5, 25}};
const FieldStats STATS_LOCATION{
    CMD_STATS_LOCATION, "AUTHOR_LOCATION_STATS", "Stat_Location", KEY_LOCATION, "You have not Selected a Location",
    {7, 1, 3, 2, 4, 5, 6},
    {"Location", "Title", "First", "Last", "Pub.", "Subject", "Pages"},
    {25, 40, 15, 15, 15, 25, 5}};

namespace {

// Keys count from 1 and Book_Field from 0, so key 4 reads field 3. The text is that of the last
// book read into current_book; callers copy it before they read the next one.
const char* key_field(int16_t key) { return Book_Field(&current_book, key - 1); }

void give_line(StatsLineSink sink, void* context, int32_t count, const char* value) {
    char line[STATS_LINE_SIZE];
    // Twelve books of "History" give "00012 History". The zeros make the list box's text order
    // agree with the order of the counts up to 99999.
    std::snprintf(line, sizeof line, "%05d %s", static_cast<int>(count), value);
    sink(context, line);
}

}  // namespace

namespace {

// The walk the tally falls back on: every book of the index read in turn.
StatsWalk walk_tally(RecordFile* file, int16_t key, StatsLineSink sink, void* context) {
    if (rf_step(file, key, RF_FIRST) != RF_OK) return STATS_FIRST_STEP_FAILED;
    if (rf_read(file, book_fields) != RF_OK) return STATS_FIRST_READ_FAILED;

    char value[STATS_VALUE_SIZE];
    std::snprintf(value, sizeof value, "%s", key_field(key));
    // Starts at 1 because the first book is already read. Equal values are neighbours in the
    // index, so A, A, B gives "00002 A" and then "00001 B".
    int32_t count = 1;
    StatsWalk result = STATS_WALK_DONE;
    while (rf_step(file, key, RF_NEXT) == RF_OK) {
        if (rf_read(file, book_fields) != RF_OK) {
            result = STATS_NEXT_READ_FAILED;
            break;
        }
        if (std::strcmp(key_field(key), value) != 0) {
            give_line(sink, context, count, value);
            std::snprintf(value, sizeof value, "%s", key_field(key));
            count = 1;
        } else {
            ++count;
        }
    }
    // A line is given only when the value changes, so the last group is still waiting here, as is
    // the group being counted when a read failed.
    give_line(sink, context, count, value);
    return result;
}

// The tally by values instead of books: from the first book of a value, a find of the first key
// after it (the value followed by the lowest character) lands on the next value, and the books of
// the value are the difference of the two positions. One descent and one read per value, whatever
// the number of books. False, with nothing given, when the index cannot tell a position (a damaged
// leaf, a failure part way): the walk then counts and meets the failure where it is.
bool tally_by_values(RecordFile* file, int16_t key, std::vector<std::pair<int32_t, std::string>>& lines) {
    int32_t total = 0;
    if (rf_count(file, key, &total) != RF_OK) return false;
    if (rf_step(file, key, RF_FIRST) != RF_OK || rf_read(file, book_fields) != RF_OK) return false;
    int32_t at = 0;
    // The first entry must be at position 0; any other answer means that the positions cannot be
    // used for counting.
    if (rf_rank(file, key, &at) != RF_OK || at != 0) return false;
    for (;;) {
        std::string value = key_field(key);
        // This key sorts after the value itself, so the find passes over all its books at once.
        // With 10 books, A at 0 and B at 4, the find after A gives position 4 and the line (4, A);
        // the find after B meets the end, and 10 - 4 gives (6, B).
        const std::string after = value + '\x01';
        const int16_t found = rf_find(file, key, after.c_str(), 'S', RF_FIND_AT_OR_AFTER);
        // Stands when the find returns RF_NOT_FOUND: no greater key exists, so the last value's
        // books run to the end.
        int32_t next = total;
        if (found == RF_OK || found == RF_FOUND_GREATER) {
            if (rf_rank(file, key, &next) != RF_OK) return false;
        } else if (found != RF_NOT_FOUND) {
            return false;
        }
        // Each round must move forward and stay within the total. This keeps every count above
        // zero and the loop finite even if the index gives inconsistent positions.
        if (next <= at || next > total) return false;
        lines.emplace_back(next - at, std::move(value));
        if (next == total) return true;
        // The find has only placed the cursor; this read brings the new value into current_book
        // for the next round.
        if (rf_read(file, book_fields) != RF_OK) return false;
        at = next;
    }
}

}  // namespace

// The lines are held back until the quick tally has succeeded as a whole. If it gives up part way,
// the sink has received nothing, and the walk can start from the first book without listing a
// value twice.
StatsWalk Tally_Field_Stats(RecordFile* file, int16_t key, StatsLineSink sink, void* context) {
    Point_Fields_At(&current_book);
    std::vector<std::pair<int32_t, std::string>> lines;
    if (!tally_by_values(file, key, lines)) return walk_tally(file, key, sink, context);
    for (const auto& [count, value] : lines) give_line(sink, context, count, value.c_str());
    return STATS_WALK_DONE;
}

void Stats_Line_Value(const char* line, char (&value)[STATS_VALUE_SIZE]) {
    // The count is five digits, or more once a value has 100,000 books.
    const char* p = line;
    while (*p >= '0' && *p <= '9') ++p;
    // Only one blank is skipped, and the digits end at it, so "00012 1984" gives "1984".
    if (*p == ' ') ++p;
    std::snprintf(value, sizeof value, "%s", p);
}

// Positions count from 0. When the find or its rank fails, the search starts again at the first
// book and compares one by one; a value that never turns up ends as STATS_NEXT_STEP_FAILED. The
// caller may use the position only after STATS_WALK_DONE.
StatsWalk Find_Value_Position(RecordFile* file, int16_t key, const char* value, int32_t* position) {
    Point_Fields_At(&current_book);
    // The value's first book is found directly where the index can tell its position.
    if (rf_find(file, key, value, 'S', RF_FIND_EQUAL) == RF_OK && rf_rank(file, key, position) == RF_OK)
        return STATS_WALK_DONE;
    if (rf_step(file, key, RF_FIRST) != RF_OK) return STATS_FIRST_STEP_FAILED;
    if (rf_read(file, book_fields) != RF_OK) return STATS_FIRST_READ_FAILED;
    // Counts the books passed before the match: a value first met at the fourth book gives 3.
    int32_t n = 0;
    while (std::strcmp(key_field(key), value) != 0) {
        if (rf_step(file, key, RF_NEXT) != RF_OK) return STATS_NEXT_STEP_FAILED;
        if (rf_read(file, book_fields) != RF_OK) return STATS_NEXT_READ_FAILED;
        ++n;
    }
    *position = n;
    return STATS_WALK_DONE;
}

// ---- The dialogs.

static_assert(STATS_COLUMNS == GRID_COLUMNS);

// One flag serves all five dialogs. It keeps a repeated WM_INITDIALOG from adding the lines a
// second time.
uint8_t stats_tallied = 0;

namespace {

constexpr const char* STATS_ERROR_CAPTION = "ERROR";
constexpr const char* NO_SELECTION_CAPTION = "No Selection";
constexpr int STATS_MESSAGE_SIZE = 96;

// `format` must hold exactly one %s, which takes the tally's name.
void stats_error(Window* dialog, const FieldStats& stats, const char* format) {
    char text[STATS_MESSAGE_SIZE];
    std::snprintf(text, sizeof text, format, stats.tally_name);
    message_box(dialog, text, STATS_ERROR_CAPTION, MB_ICONSTOP);
}

// The tally knows nothing of windows: its context pointer is the dialog given by tally_into_list,
// cast back here.
void add_list_line(void* dialog, const char* line) {
    list_add_string(static_cast<Window*>(dialog), IDC_STATS_LIST, line);
}

void tally_into_list(Window* dialog, const FieldStats& stats) {
    switch (Tally_Field_Stats(&catalogue, stats.key, add_list_line, dialog)) {
    case STATS_FIRST_STEP_FAILED: stats_error(dialog, stats, "Error Seq'ing First in %s"); return;
    case STATS_FIRST_READ_FAILED: stats_error(dialog, stats, "Error reading First in %s"); return;
    // Unlike the two failures above, this one goes on to set the flag, since the list already
    // holds the lines counted so far.
    case STATS_NEXT_READ_FAILED: stats_error(dialog, stats, "Error reading NEXT in %s"); break;
    default: break;
    }
    stats_tallied = 1;
}

// The grid's columns around the dialog's field: it leads, so the grid is sorted by it.
void arrange_columns(const FieldStats& stats) {
    for (int i = 0; i < STATS_COLUMNS; ++i) {
        grid.column_field[i] = stats.column_field[i];
        std::snprintf(grid.column_title[i], GRID_TITLE_SIZE, "%s", stats.column_title[i]);
        grid.column_width[i] = stats.column_width[i];
    }
}

// GO TO: the grid re-arranged around the field and scrolled to the selected value's first book.
// Returns the dialog procedure's answer.
intptr_t go_to(Window* dialog, const FieldStats& stats) {
    const int selected = list_get_cur_sel(dialog, IDC_STATS_LIST);
    if (selected == LB_ERR) {
        message_box(dialog, stats.no_selection_text, NO_SELECTION_CAPTION, MB_ICONEXCLAMATION);
        return 1;
    }
    char line[STATS_LINE_SIZE];
    list_get_text(dialog, IDC_STATS_LIST, selected, line, sizeof line);
    char value[STATS_VALUE_SIZE];
    // The list keeps only text, so the value to look for is recovered from the line that give_line
    // made.
    Stats_Line_Value(line, value);

    arrange_columns(stats);
    int32_t position = 0;
    switch (Find_Value_Position(&catalogue, stats.key, value, &position)) {
    case STATS_FIRST_STEP_FAILED: stats_error(dialog, stats, "Error Seq'ing First in %s - GOTO"); return 1;
    case STATS_FIRST_READ_FAILED: stats_error(dialog, stats, "Error reading First in %s - GOTO"); return 1;
    case STATS_NEXT_STEP_FAILED: stats_error(dialog, stats, "Error Seq'ing Next in %s - GOTO"); return 0;
    case STATS_NEXT_READ_FAILED: stats_error(dialog, stats, "Error reading Next in %s - GOTO"); return 0;
    default: break;
    }
    // The value's first book becomes the top row, with the highlight on it. Both are set before
    // Grid_Reposition, which works from them. The dialog is not ended, so another value can be
    // chosen.
    grid.top = position;
    grid.highlight = 0;
    Grid_Reposition();
    return 1;
}

intptr_t stats_dialog(Window* dialog, uint32_t message, uintptr_t wparam, intptr_t lparam, const FieldStats& stats) {
    static const int icon_pictures[] = {IDC_STATS_PICTURE};
    if (message == WM_INITDIALOG) {
        if (!stats_tallied) tally_into_list(dialog, stats);
        return 1;
    }
    // Only commands that come from a control are taken here; the others go on to the common
    // handling, IDCANCEL among them.
    if (message == WM_COMMAND && command_from_control(lparam)) {
        if (wparam == IDC_STATS_GOTO) return go_to(dialog, stats);
        if (wparam == IDCANCEL) {
            end_dialog(dialog, IDCANCEL);
            return 1;
        }
    }
    return Dialog_Common_Handling(dialog, message, wparam, lparam, icon_pictures, 1);
}

}  // namespace

const FieldStats* Field_Stats_For(int command) {
    static const FieldStats* const all[] = {&STATS_AUTHOR_LAST, &STATS_AUTHOR_FIRST, &STATS_PUBLISHER,
                                            &STATS_SUBJECT, &STATS_LOCATION};
    for (const FieldStats* stats : all) {
        if (stats->command == command) return stats;
    }
    return nullptr;
}

intptr_t Show_Field_Stats(Window* owner, const FieldStats& stats) {
    if (grid.count == 0 || !Catalogue_Is_Open()) return 0;
    // Must come before Run_Dialog, because WM_INITDIALOG fills the list only while the flag is
    // clear.
    stats_tallied = 0;
    // The procedure is chosen by the address of `stats`, not by its contents, so it has to be one
    // of the five objects themselves; anything else would get the location procedure. A new
    // statistics dialog needs an entry here and in Field_Stats_For.
    DialogProc proc = &stats == &STATS_AUTHOR_LAST    ? BLD_MF_AUTHORLASTNAMEDLGPROC
                      : &stats == &STATS_AUTHOR_FIRST ? BLD_MF_AUTHORFIRSTNAMEDLGPROC
                      : &stats == &STATS_PUBLISHER    ? BLD_MF_PUBLISHERDLGPROC
                      : &stats == &STATS_SUBJECT      ? BLD_MF_SUBJECTDLGPROC
                                                      : BLD_MF_LOCATIONDLGPROC;
    return Run_Dialog(owner, stats.template_name, proc);
}

// A dialog procedure receives no pointer to its FieldStats, so each of these five ties one to the
// shared stats_dialog.
intptr_t BLD_MF_AUTHORLASTNAMEDLGPROC(Window* dialog, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    return stats_dialog(dialog, message, wparam, lparam, STATS_AUTHOR_LAST);
}
intptr_t BLD_MF_AUTHORFIRSTNAMEDLGPROC(Window* dialog, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    return stats_dialog(dialog, message, wparam, lparam, STATS_AUTHOR_FIRST);
}
intptr_t BLD_MF_PUBLISHERDLGPROC(Window* dialog, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    return stats_dialog(dialog, message, wparam, lparam, STATS_PUBLISHER);
}
intptr_t BLD_MF_SUBJECTDLGPROC(Window* dialog, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    return stats_dialog(dialog, message, wparam, lparam, STATS_SUBJECT);
}
intptr_t BLD_MF_LOCATIONDLGPROC(Window* dialog, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    return stats_dialog(dialog, message, wparam, lparam, STATS_LOCATION);
}
