// Field statistics: for one indexed field (author last name, author first name, publisher, subject,
// location), every distinct value with its number of books, listed in a dialog from which GO TO
// re-arranges the grid around that field and scrolls it to the value's first book.
//
// A tally walks the field's index from its first entry to its last, so equal values come out
// together and in key order. Each value becomes one list line "%05d %s" (count, blank, value); the
// list box sorts its lines as text, so the values show fewest books first.
#pragma once

#include <cstdint>

#include "books/book_record.h"
#include "engine/rf.h"
#include "platform/win/win.h"
#include "resources/ids.h"   // its controls

constexpr int STATS_COLUMNS = 7;
constexpr int STATS_LINE_SIZE = 48;     // "%05d %s" of any count and the longest value, NUL included
constexpr int STATS_VALUE_SIZE = 32;    // the longest field value (subject, location: 25) and its NUL

// One of the five statistics dialogs.
struct FieldStats {
    int command;                        // the menu command that opens it
    const char* template_name;
    const char* tally_name;             // named in its failure messages
    int16_t key;                        // the index walked; its field is compared
    const char* no_selection_text;
    // The grid's columns after GO TO, position 0 (the sort key) to 6.
    uint8_t column_field[STATS_COLUMNS];
    const char* column_title[STATS_COLUMNS];
    int16_t column_width[STATS_COLUMNS];
};

extern const FieldStats STATS_AUTHOR_LAST;
extern const FieldStats STATS_AUTHOR_FIRST;
extern const FieldStats STATS_PUBLISHER;
extern const FieldStats STATS_SUBJECT;
extern const FieldStats STATS_LOCATION;

// Where a walk stopped. The end of the index is not a failure.
enum StatsWalk : int {
    STATS_WALK_DONE,
    STATS_FIRST_STEP_FAILED,
    STATS_FIRST_READ_FAILED,
    STATS_NEXT_STEP_FAILED,    // GO TO only: the value was not found before the end
    STATS_NEXT_READ_FAILED,
};

// Receives each list line of a tally in key order.
using StatsLineSink = void (*)(void* context, const char* line);

// Tallies `key` of `file` into lines for `sink`, reading each book into current_book. After a failed
// later read the lines so far and the line of the value being counted have been given.
StatsWalk Tally_Field_Stats(RecordFile* file, int16_t key, StatsLineSink sink, void* context);

// The value of a list line: the text after its count and the one blank ("" for a line without).
void Stats_Line_Value(const char* line, char (&value)[STATS_VALUE_SIZE]);

// The position, in `key`'s order, of the first book whose field is `value` (STATS_WALK_DONE).
StatsWalk Find_Value_Position(RecordFile* file, int16_t key, const char* value, int32_t* position);

// ---- The five dialogs (they need the shell's open catalogue and grid).


// Cleared by each launcher, set once the dialog's list has been tallied.
extern uint8_t stats_tallied;

// The statistics dialog of menu command CMD_STATS_AUTHOR_FIRST..CMD_STATS_LOCATION, null for any other number.
const FieldStats* Field_Stats_For(int command);

// Runs the dialog of `stats` owned by `owner`; 0 without showing anything when no catalogue is open
// or it holds no book.
intptr_t Show_Field_Stats(Window* owner, const FieldStats& stats);

intptr_t BLD_MF_AUTHORLASTNAMEDLGPROC(Window* dialog, uint32_t message, uintptr_t wparam, intptr_t lparam);
intptr_t BLD_MF_AUTHORFIRSTNAMEDLGPROC(Window* dialog, uint32_t message, uintptr_t wparam, intptr_t lparam);
intptr_t BLD_MF_PUBLISHERDLGPROC(Window* dialog, uint32_t message, uintptr_t wparam, intptr_t lparam);
intptr_t BLD_MF_SUBJECTDLGPROC(Window* dialog, uint32_t message, uintptr_t wparam, intptr_t lparam);
intptr_t BLD_MF_LOCATIONDLGPROC(Window* dialog, uint32_t message, uintptr_t wparam, intptr_t lparam);
