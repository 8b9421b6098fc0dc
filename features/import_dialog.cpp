/*
 * Drives a modal dialog that turns a file into books of the open catalogue. Reading the named file
 * fills `state.input` and `state.first_plan`, which fill the mapping lists and the preview. A
 * change in a list rebuilds `state.input.plan` from `first_plan`, and a run hands that plan to
 * Import_Run, then writes the report and brings the grid up to date. The steps share `state`,
 * which Import_Books clears before each dialog. While a run goes on it delivers pending messages,
 * so IMPORT_DLGPROC is entered again in the middle of it and `running` decides what is let
 * through.
 */
#include "features/import_dialog.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "books/book_csv.h"
#include "books/import_run.h"
#include "platform/dos/dos.h"
#include "platform/text/text1252.h"
#include "session/catalogue_file.h"
#include "session/dialogs.h"
#include "session/grid.h"

namespace {

constexpr const char* CAPTION = "Import";
constexpr int PREVIEW_ROWS = 5;
constexpr long SHOWN_PROBLEMS = 200;   // in the report; the counts stand for all of them
// Also the size of the buffer that takes a picked list entry, so a picked directory with "*.*"
// appended goes back into list_files at the same size.
constexpr int LIST_SPEC_SIZE = 260;

// What the dialog holds between its messages.
struct ImportState {
    // run_import refuses to start without it. take_mapping sets it once the title has a column and
    // clears it when the title has none.
    bool read = false;       // a file was read and planned
    // True only around Import_Run; meanwhile the dialog procedure turns away every command but
    // Cancel.
    bool running = false;
    // Set by the dialog procedure and looked at in the progress callback, so it takes effect at
    // the next progress call.
    bool cancel = false;
    std::string file;        // as typed
    ImportInput input;
    ImportPlan first_plan;   // the plan the file's format gave, before any change of the lists
    // Fields the file's format takes from several columns: their lists offer, after "(none)", an
    // entry naming all of them, then each column on its own.
    bool joined[BOOK_FIELDS] = {};
    std::string report;      // Windows-1252
} state;

// Both are negative, so they cannot be mistaken for a column, which counts from 0.
constexpr int NO_COLUMN = -1, JOINED_COLUMNS = -2;   // what a list shows besides one column

// For text on its way to a control or the report, which hold Windows-1252. The count of characters
// without a counterpart there is dropped.
std::string ansi(const std::string& utf8) {
    int unmapped = 0;
    return utf8_to_cp1252(utf8, unmapped);
}

void message(Window* dialog, const std::string& text, uint32_t flags = MB_ICONERROR) {
    message_box(dialog, text.c_str(), CAPTION, flags);
}

// The pattern is copied, cut to the buffer if need be, because dlg_dir_list wants a writable
// buffer and its size.
void list_files(Window* dialog, const char* spec_text) {
    char spec[LIST_SPEC_SIZE];
    Copy_Bounded(spec, sizeof spec, spec_text);
    dlg_dir_list(dialog, spec, sizeof spec, IDC_IMPORT_LIST, IDC_IMPORT_DIRECTORY);
}

// The whole file, or false after saying why it cannot be read.
bool read_file(Window* dialog, const std::string& name, std::string& bytes) {
    // Appends to `bytes`, so the caller passes an empty string. Every way out after a successful
    // open closes the handle.
    const int16_t handle = dos_open(name.c_str(), DOS_SHARE_READ_ONLY);
    if (handle < 0) {
        message(dialog, "Cannot read " + name + (dos_exists(name.c_str()) ? ": permission denied." : ": no such file."));
        return false;
    }
    char chunk[32768];
    for (;;) {
        const int32_t n = dos_read(handle, chunk, sizeof chunk);
        if (n < 0) {
            dos_close(handle);
            message(dialog, "Cannot read " + name + ".");
            return false;
        }
        // Zero bytes mean the end of the file; a short chunk does not end the loop.
        if (n == 0) break;
        bytes.append(chunk, static_cast<size_t>(n));
    }
    dos_close(handle);
    return true;
}

// The columns a field is taken from, in the plan's order, each once.
std::vector<size_t> columns_of_field(const ImportPlan& plan, int field) {
    // A column named by two parts of one field counts once, so show_mapping, which tests for more
    // than one column, does not treat that field as joined.
    std::vector<size_t> columns;
    for (const ImportPlan::Part& p : plan.parts)
        if (p.field == field && std::find(columns.begin(), columns.end(), p.column) == columns.end())
            columns.push_back(p.column);
    return columns;
}

// The entry of a field the format takes from several columns: the comments join them all ("A + B"),
// any other field takes the first that is not empty ("A, else B").
std::string joined_entry(int field, const std::vector<size_t>& columns) {
    // The last field is the comments. With columns A and B it gives "A + B", any other field "A,
    // else B". The columns must be valid indexes into the header.
    std::string entry;
    for (const size_t c : columns) {
        if (!entry.empty()) entry += field == BOOK_FIELDS - 1 ? " + " : ", else ";
        entry += state.input.header[c];
    }
    return entry;
}

// The list's index of what a field is taken from: NO_COLUMN, JOINED_COLUMNS or a column.
int list_index(int field, int column) {
    // Needs `state.joined[field]` to be set already. Column 6 is at index 7 in a plain list and at
    // 8 in one with a joined entry, which takes index 1. take_mapping does the reverse.
    if (column == NO_COLUMN) return 0;
    if (column == JOINED_COLUMNS) return 1;
    return column + 1 + (state.joined[field] ? 1 : 0);
}

void show_mapping(Window* dialog) {
    for (int f = 0; f < BOOK_FIELDS; ++f) {
        const int id = IDC_IMPORT_MAP_FIRST + f;
        const std::vector<size_t> columns = columns_of_field(state.first_plan, f);
        // Set before the list is filled and before list_index is called, as both depend on whether
        // the extra entry is there.
        state.joined[f] = columns.size() > 1;
        combo_reset_content(dialog, id);
        combo_add_string(dialog, id, "(none)");
        if (state.joined[f]) combo_add_string(dialog, id, ansi(joined_entry(f, columns)).c_str());
        for (const std::string& column : state.input.header) combo_add_string(dialog, id, ansi(column).c_str());
        // The starting choice mirrors the format's own plan: the joined entry for several columns,
        // the column itself for one, "(none)" for none.
        const int shown = state.joined[f] ? JOINED_COLUMNS : columns.empty() ? NO_COLUMN : static_cast<int>(columns[0]);
        combo_set_cur_sel(dialog, id, list_index(f, shown));
    }
}

void show_preview(Window* dialog) {
    // Shows what `state.input.plan` gives at this moment, so the plan must be in place before the
    // call. Empty fields are left out of a line, separator included.
    list_reset_content(dialog, IDC_IMPORT_PREVIEW);
    for (const std::vector<std::string>& row : Import_Preview(state.input, PREVIEW_ROWS)) {
        std::string line;
        for (int f = 0; f < BOOK_FIELDS; ++f) {
            if (row[f].empty()) continue;
            if (!line.empty()) line += " | ";
            line += std::string(BOOK_CSV_COLUMNS[f]) + ": " + row[f];
        }
        list_add_string(dialog, IDC_IMPORT_PREVIEW, ansi(line).c_str());
    }
}

std::string delimiter_name(char d) {
    if (d == '\t') return "tab-separated";
    if (d == ';') return "semicolon-separated";
    if (d == ',') return "comma-separated";
    return std::string("separated by ") + d;
}

// Reads the file named in the name box: its format, the mapping and the preview.
void read_named_file(Window* dialog) {
    char name[CATALOGUE_NAME_SIZE * 2];
    get_dlg_item_text(dialog, IDC_IMPORT_NAME, name, sizeof name);
    if (name[0] == '\0') {
        message(dialog, "No filename specified.");
        return;
    }
    // A name with wildcards is a pattern for the file list, not a file to read; the file read
    // before, if there was one, stays in force.
    if (std::strpbrk(name, "*?") != nullptr) {
        list_files(dialog, name);
        return;
    }
    std::string bytes;
    if (!read_file(dialog, name, bytes)) return;
    const Cursor old_cursor = set_cursor(CURSOR_WAIT);
    std::string error;
    long line = 0;
    state.read = Import_Open(bytes, ImportFormat{}, state.input, error, line);
    set_cursor(old_cursor);
    state.file = name;
    // A CSV file refused only for its unknown header can still be mapped by hand. The test
    // compares the start of Import_Open's error text, so the wording there and here must stay the
    // same.
    const bool mappable = !state.read && !state.input.json && state.input.header.size() > 1 &&
                          error.rfind("the header is none", 0) == 0;
    if (!state.read && !mappable) {
        const std::string why = (line > 0 ? "line " + std::to_string(line) + ": " : std::string()) + ansi(error);
        // Lists and preview are emptied, so nothing of an earlier file is left on show beside the
        // refusal.
        set_dlg_item_text(dialog, IDC_IMPORT_FORMAT, "This file cannot be imported.");
        for (int f = 0; f < BOOK_FIELDS; ++f) combo_reset_content(dialog, IDC_IMPORT_MAP_FIRST + f);
        list_reset_content(dialog, IDC_IMPORT_PREVIEW);
        message(dialog, std::string(name) + " cannot be imported: " + why);
        return;
    }
    long rows = 0;
    {
        // Counts with a reader of its own. A row of one empty field is a blank line and is not
        // counted, and the loop ends at the first result that is not a row, hence "about" in the
        // text.
        CsvReader reader = Import_Rows(state.input);
        std::vector<std::string> fields;
        long at = 0;
        while (Csv_Next_Row(reader, fields, at) == CSV_ROW)
            if (!(fields.size() == 1 && fields[0].empty())) ++rows;
    }
    const std::string shape = (state.input.json ? std::string("JSON") : delimiter_name(state.input.delimiter)) + ", " +
                              Import_Encoding_Name(state.input.encoding) + "; about " + std::to_string(rows) + " rows";
    // A header no program's export has: its columns are offered, none chosen yet.
    if (mappable) state.input.plan = ImportPlan{SOURCE_MAP, {}, state.input.header.size()};
    // Kept apart from `input.plan`, which take_mapping replaces: the format's rules for a column
    // can be found again after the user has picked something else. It must be set before
    // show_mapping, which reads it.
    state.first_plan = state.input.plan;
    const std::string format = mappable ? "Format: columns of no known program (" + shape +
                                              "): choose the column of each field."
                                        : std::string("Format: ") + Book_Source(state.input.plan.source).title + ", " +
                                              shape + ".";
    set_dlg_item_text(dialog, IDC_IMPORT_FORMAT, ansi(format).c_str());
    show_mapping(dialog);
    show_preview(dialog);
    // Only the control is cleared; `state.report` keeps the last run's text, which can still be
    // saved.
    set_dlg_item_text(dialog, IDC_IMPORT_REPORT, "");
    progress_set_pos(dialog, IDC_IMPORT_PROGRESS, 0);
}

// The mapping as the lists now show it, made the plan. The entry of the format's several columns
// takes them all as the format does; a column the format itself takes for the field is taken as the
// format takes it (an ISBN's digits, HTML taken out, a label in the comments); a column picked for
// both name fields is read as an author's name ("Last, First" or "First Last"); any other is taken
// as it is.
void take_mapping(Window* dialog) {
    if (state.input.header.empty()) return;
    int chosen[BOOK_FIELDS];
    for (int f = 0; f < BOOK_FIELDS; ++f) {
        const int index = combo_get_cur_sel(dialog, IDC_IMPORT_MAP_FIRST + f);
        // Undoes list_index: in a list with a joined entry, index 8 is column 8 - 1 - 1 = 6;
        // without one, index 19 is column 18. An index of 0 or below, so also no selection, means
        // no column.
        chosen[f] = index <= 0                       ? NO_COLUMN
                    : state.joined[f] && index == 1 ? JOINED_COLUMNS
                                                     : index - 1 - (state.joined[f] ? 1 : 0);
    }
    ImportPlan plan{state.first_plan.source, {}, state.input.header.size()};
    constexpr int LAST = 1, FIRST = 2;
    for (int f = 0; f < BOOK_FIELDS; ++f) {
        if (chosen[f] == NO_COLUMN) continue;
        bool the_formats = false;
        // Takes over the format's own parts with their rules and labels: all of the field's parts
        // for the joined entry, else those of the picked column. A joined choice always finds
        // some, so the code below the loop sees real column numbers only.
        for (const ImportPlan::Part& p : state.first_plan.parts) {
            if (p.field != f || (chosen[f] != JOINED_COLUMNS && p.column != static_cast<size_t>(chosen[f]))) continue;
            plan.parts.push_back(p);
            the_formats = true;
        }
        if (the_formats) continue;
        ColumnRule rule = RULE_TEXT;
        // Picking "Author" for both name fields splits it: one part gives the last name, one the
        // first name, and the part added below puts further authors in the comments. That part
        // hangs on the last name alone, so it is added once.
        if ((f == LAST || f == FIRST) && chosen[LAST] == chosen[FIRST]) rule = f == LAST ? RULE_LAST_NAME : RULE_FIRST_NAME;
        plan.parts.push_back({f, static_cast<size_t>(chosen[f]), rule, ""});
        if (f == LAST && rule == RULE_LAST_NAME)
            plan.parts.push_back({BOOK_FIELDS - 1, static_cast<size_t>(chosen[f]), RULE_OTHER_AUTHORS, "Other authors"});
    }
    // The lists keep what was picked, but the plan and preview stay as they were; clearing `read`
    // stops run_import from using that older plan.
    if (chosen[0] == NO_COLUMN) {
        message(dialog, "Choose the column of at least the title.", MB_ICONEXCLAMATION);
        state.read = false;
        return;
    }
    state.input.plan = plan;
    state.read = true;
    show_preview(dialog);
}

std::string number_text(const char* what, long n) { return std::string(what) + " " + std::to_string(n); }

// Runs the import into the open catalogue, the progress bar and Cancel live meanwhile.
void run_import(Window* dialog) {
    if (!Catalogue_Is_Open()) {
        message(dialog, "You Must OPEN or CREATE a DataBase First", MB_ICONSTOP);
        return;
    }
    if (Refuse_Read_Only(dialog)) return;
    // Import pressed without Read first reads the file in the name box.
    if (!state.read && state.input.header.empty()) read_named_file(dialog);
    if (!state.read) {
        // With no header, read_named_file has just dealt with the case itself, so a second message
        // is not shown.
        if (!state.input.header.empty())
            message(dialog, "Choose the column of at least the title first.", MB_ICONEXCLAMATION);
        return;
    }
    ImportSettings settings;
    settings.book.overflow_to_comments = true;
    std::vector<std::string> problems;
    long problem_count = 0;
    ImportEvents events;
    // Every problem is counted but only the first 200 are kept: with 250, the report lists 200 and
    // says 50 more are not listed.
    events.problem = [&](long line, const std::string& text) {
        if (++problem_count <= SHOWN_PROBLEMS) problems.push_back("line " + std::to_string(line) + ": " + ansi(text));
    };
    // No percentage equals -1, so the first progress call always delivers messages, and a Cancel
    // already waiting is seen there.
    int shown = -1;
    events.progress = [&](const ImportProgress& p) {
        // An input of zero bytes counts as done, which avoids a division by zero.
        const int percent = p.total_bytes > 0 ? static_cast<int>(100.0 * static_cast<double>(p.done_bytes) /
                                                                 static_cast<double>(p.total_bytes))
                                              : 100;
        // In a large file one percent can span thousands of rows; the check on every 64th row
        // keeps Cancel responsive in between.
        if (percent != shown || p.rows % 64 == 0) {
            shown = percent;
            progress_set_pos(dialog, IDC_IMPORT_PROGRESS, percent);
            process_pending_messages();   // Cancel, and the window's painting
        }
        return !state.cancel && !quit_posted();
    };
    // Must be set before Import_Run, whose progress callback delivers messages: otherwise a click
    // on Read or Import could change `state.input` under the running import. `cancel` is cleared
    // so that an earlier Cancel does not stop this run.
    state.running = true;
    state.cancel = false;
    set_dlg_item_text(dialog, IDC_IMPORT_REPORT, "Importing...");
    const Cursor old_cursor = set_cursor(CURSOR_WAIT);
    const ImportTally t = Import_Run(&catalogue, state.input, settings, events);
    set_cursor(old_cursor);
    state.running = false;
    if (!t.cancelled && t.failure == RF_OK) progress_set_pos(dialog, IDC_IMPORT_PROGRESS, 100);

    std::string r = "Imported " + std::to_string(t.imported) + " books from " + state.file + ".\r\n";
    r += number_text("Rows read:", t.rows) + "; " + number_text("cut to fit (whole text in the comments):", t.truncated) +
         "; " + number_text("refused:", t.refused) + ".\r\n";
    if (t.cancelled)
        r += "Cancelled: the books of the rows before line " + std::to_string(t.stopped_at) +
             " are stored whole; the " + std::to_string(t.not_imported) + " rows from there on were not imported.\r\n";
    if (t.failure != RF_OK)
        r += std::string("Stopped: ") + t.failed_step + " the catalogue failed (" + rf_status_name(t.failure) + "); " +
             std::to_string(t.imported) + " books are stored and safe, " + std::to_string(t.not_imported) +
             " rows were not imported.\r\n";
    if (problem_count > 0) {
        r += "Problems (" + std::to_string(problem_count) + "):\r\n";
        for (const std::string& p : problems) r += p + "\r\n";
        if (problem_count > SHOWN_PROBLEMS)
            r += std::to_string(problem_count - SHOWN_PROBLEMS) + " more problems not listed.\r\n";
    }
    state.report = r;
    set_dlg_item_text(dialog, IDC_IMPORT_REPORT, r.c_str());
    // The grid shows the new books: counted again, laid out and repainted.
    if (t.imported > 0) {
        // Done after a cancelled or failed run too, if it stored a book. The count comes first
        // because the scroll range is taken from it: 11 books give 0 to 10, an empty grid 0 to 0.
        Count_Records();
        if (Window* main = Grid_Main_Window()) {
            set_scroll_range(main, SB_VERT, 0, grid.count > 0 ? grid.count - 1 : 0, false);
            set_scroll_pos(main, SB_VERT, grid.top, true);
        }
        Compute_Layout();
        Refresh_Grid();
    }
}

void save_report(Window* dialog) {
    char name[CATALOGUE_NAME_SIZE * 2];
    get_dlg_item_text(dialog, IDC_IMPORT_REPORT_NAME, name, sizeof name);
    if (state.report.empty()) {
        message(dialog, "There is no report yet: import a file first.", MB_ICONEXCLAMATION);
        return;
    }
    if (name[0] == '\0') {
        message(dialog, "No filename specified.");
        return;
    }
    // A negative handle means failure, and then neither the write loop nor the close runs.
    const int16_t handle = dos_create(name);
    bool ok = handle >= 0;
    for (size_t at = 0; ok && at < state.report.size();) {
        // dos_write takes a 16-bit count, so the report goes out in pieces: 70000 bytes as 32768,
        // 32768 and 4464. A piece written short counts as a failure and ends the loop.
        const uint16_t n = static_cast<uint16_t>(std::min<size_t>(state.report.size() - at, 32768));
        ok = dos_write(handle, state.report.data() + at, n) == n;
        at += n;
    }
    // The file is closed after a failed write as well, and a failing close also makes the save
    // fail.
    if (handle >= 0 && dos_close(handle) != 0) ok = false;
    if (!ok) {
        message(dialog, std::string("The report could not be written to ") + name +
                            (dos_disk_full() ? ": the disk is full." : "."));
        return;
    }
    message(dialog, std::string("The report was saved to ") + name + ".", MB_ICONINFORMATION);
}

}  // namespace

// Refers to the live string: the next run replaces it and the next Import_Books empties it. It
// outlasts the dialog.
const std::string& Import_Last_Report() { return state.report; }

intptr_t Import_Books(Window* owner) {
    // Drops the file, mapping and report of an earlier dialog; it has to come before Run_Dialog,
    // whose messages already use `state`.
    state = ImportState{};
    return Run_Dialog(owner, IMPORT_TEMPLATE, IMPORT_DLGPROC);
}

intptr_t IMPORT_DLGPROC(Window* dialog, uint32_t message_id, uintptr_t wparam, intptr_t lparam) {
    switch (message_id) {
    case WM_INITDIALOG:
        dialog_shown = 1;
        list_files(dialog, "*.*");
        return 1;
    case WM_COMMAND: {
        const uint16_t notification = command_code(lparam);
        // Tested ahead of `running`, or the check below would swallow the Cancel meant to stop the
        // import.
        if (wparam == IDCANCEL) {
            // While the import runs, Cancel stops it between two books; afterwards it closes.
            if (state.running) state.cancel = true;
            else end_dialog(dialog, 1);
            return 1;
        }
        if (state.running) return 1;   // nothing else meanwhile
        if (wparam == IDC_IMPORT_READ) {
            read_named_file(dialog);
            return 1;
        }
        if (wparam == IDC_IMPORT_RUN) {
            run_import(dialog);
            return 1;
        }
        if (wparam == IDC_IMPORT_SAVE) {
            save_report(dialog);
            return 1;
        }
        if (wparam == IDC_IMPORT_LIST && (notification == LBN_SELCHANGE || notification == LBN_DBLCLK)) {
            char picked[LIST_SPEC_SIZE];
            // True for a directory or drive: a double click lists it, a single click changes
            // nothing. For a file, the name goes to the name box, and a double click reads it as
            // well.
            if (dlg_dir_select(dialog, picked, sizeof picked, IDC_IMPORT_LIST)) {
                if (notification == LBN_DBLCLK) {
                    Append_Bounded(picked, sizeof picked, "*.*");
                    list_files(dialog, picked);
                }
                return 1;
            }
            set_dlg_item_text(dialog, IDC_IMPORT_NAME, picked);
            if (notification == LBN_DBLCLK) read_named_file(dialog);
            return 1;
        }
        // Relies on the mapping lists having consecutive ids in field order. Whichever list
        // changed, take_mapping reads all of them again.
        if (wparam >= IDC_IMPORT_MAP_FIRST && wparam < static_cast<uintptr_t>(IDC_IMPORT_MAP_FIRST + BOOK_FIELDS) &&
            notification == CBN_SELCHANGE) {
            take_mapping(dialog);
            return 1;
        }
        break;
    }
    default:
        break;
    }
    return Dialog_Common_Handling(dialog, message_id, wparam, lparam);
}
