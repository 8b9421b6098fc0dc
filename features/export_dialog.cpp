/*
 * Writes the open catalogue to a text file from a dialog. Export_Books opens the dialog, whose
 * procedure fills the controls, keeps the name's extension in step with the chosen format and
 * hands the run button to run_export. That checks the name, asks before replacing a file and calls
 * Export_Catalogue, which steps through one index, reads each book and gathers its text in a
 * buffer written out in pieces. Both the reads and the rest of the session go through the shared
 * book_fields, so the export points them at its own record and back again around each read.
 */
#include "features/export_dialog.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "books/book_csv.h"
#include "books/book_json.h"
#include "books/book_record.h"
#include "platform/dos/dos.h"
#include "session/catalogue_file.h"
#include "session/dialogs.h"
#include "session/grid.h"

namespace {

constexpr const char* CAPTION = "Export";
// Both lists are indexed by ExportFormat, and the combo's selection is cast to it, so the enum and
// the two lists must keep one order.
constexpr const char* FORMAT_NAMES[] = {"CSV (comma-separated)", "TSV (tab-separated)", "JSON"};
constexpr const char* EXTENSIONS[] = {".csv", ".tsv", ".json"};
// Serves as the buffer's flush mark and as the largest single write; it must fit the uint16_t
// count given to dos_write.
constexpr size_t CHUNK = 32768;

// The name box's name with the extension of `format` in place of the one it has.
void set_extension(Window* dialog, ExportFormat format) {
    char name[CATALOGUE_NAME_SIZE];
    get_dlg_item_text(dialog, IDC_EXPORT_NAME, name, sizeof name);
    std::string n = name;
    const size_t slash = n.rfind('/'), dot = n.rfind('.');
    // A dot counts only after the last slash: "books.db" is cut to "books", while "data.v2/books"
    // keeps its folder whole and just gains the extension.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) n.resize(dot);
    n += EXTENSIONS[format];
    set_dlg_item_text(dialog, IDC_EXPORT_NAME, n.c_str());
}

void init(Window* dialog) {
    for (const char* f : FORMAT_NAMES) combo_add_string(dialog, IDC_EXPORT_FORMAT, f);
    combo_set_cur_sel(dialog, IDC_EXPORT_FORMAT, EXPORT_CSV);
    // set_extension reads the box back, so the catalogue's name must be in it first: "books.db" is
    // then offered as "books.csv".
    set_dlg_item_text(dialog, IDC_EXPORT_NAME, current_file);
    set_extension(dialog, EXPORT_CSV);
    const std::string order = std::string("In the order of the grid's first column: ") + grid.column_title[0] + ".";
    set_dlg_item_text(dialog, IDC_EXPORT_ORDER, order.c_str());
}

void run_export(Window* dialog) {
    char name[CATALOGUE_NAME_SIZE];
    get_dlg_item_text(dialog, IDC_EXPORT_NAME, name, sizeof name);
    if (name[0] == '\0') {
        message_box(dialog, "No filename specified.", CAPTION, MB_ICONERROR);
        return;
    }
    if (std::strcmp(name, current_file) == 0 || std::strcmp(name, current_path) == 0) {
        message_box(dialog, "That is the catalogue itself: choose another name.", CAPTION, MB_ICONERROR);
        return;
    }
    if (dos_exists(name)) {
        const std::string ask = std::string("Replace ") + name + "?";
        if (message_box(dialog, ask.c_str(), CAPTION, MB_ICONQUESTION | MB_YESNO) != IDYES) return;
    }
    // A negative answer, when nothing is selected, becomes 0, which is CSV.
    const int format = std::max(0, combo_get_cur_sel(dialog, IDC_EXPORT_FORMAT));
    const Cursor old_cursor = set_cursor(CURSOR_WAIT);
    const char* error = nullptr;
    const long books = Export_Catalogue(name, static_cast<ExportFormat>(format), grid.column_field[0], error);
    set_cursor(old_cursor);
    if (books < 0) {
        const std::string text = std::string("The export to ") + name + " failed: " + error + ". Nothing was written.";
        message_box(dialog, text.c_str(), CAPTION, MB_ICONERROR);
        return;
    }
    // A catalogue without books is no failure: 0 gets this message too. The dialog closes only
    // here; after an error or a No it stays open for another name.
    const std::string done = "Exported " + std::to_string(books) + " books to " + name + ".";
    message_box(dialog, done.c_str(), CAPTION, MB_ICONINFORMATION);
    end_dialog(dialog, 1);
}

}  // namespace

long Export_Catalogue(const char* name, ExportFormat format, int16_t key, const char*& error) {
    const int16_t handle = dos_create(name);
    // Returns without dos_delete, so a file already there that refuses the create is left in
    // place.
    if (handle < 0) {
        error = dos_exists(name) ? "the file cannot be written" : "the file cannot be made there";
        return -1;
    }
    const char delimiter = format == EXPORT_TSV ? '\t' : ',';
    std::string out;
    bool written = true;
    // Sends the buffer in pieces of at most CHUNK: 33000 bytes go as 32768 and 232. A short write
    // clears `written`, which ends this loop and the walk over the books.
    const auto flush = [&] {
        for (size_t at = 0; written && at < out.size();) {
            const uint16_t n = static_cast<uint16_t>(std::min(out.size() - at, CHUNK));
            written = dos_write(handle, out.data() + at, n) == n;
            at += n;
        }
        out.clear();
    };
    if (format == EXPORT_JSON) Book_Json_Begin(out);
    else Book_Csv_Append_Header(out, delimiter);
    static BookRecord book;
    long books = 0;
    int16_t r = rf_step(&catalogue, key, RF_FIRST);
    for (; r == RF_OK && written; r = rf_step(&catalogue, key, RF_NEXT)) {
        Point_Fields_At(&book);
        const int16_t read = rf_read(&catalogue, book_fields);
        // Put back before the read's result is looked at, so that leaving the loop on a failure
        // also leaves book_fields on current_book, whose contents the export does not touch.
        Point_Fields_At(&current_book);
        if (read != RF_OK) {
            // Carries the failure out of the loop, where any code but RF_NOT_FOUND, the normal end
            // of the index, makes the export fail.
            r = read;
            break;
        }
        // The count goes up only after this, so `books == 0` marks the first element for the JSON
        // writer.
        if (format == EXPORT_JSON) Book_Json_Append(out, book, books == 0);
        else Book_Csv_Append(out, book, delimiter);
        ++books;
        if (out.size() >= CHUNK) flush();
    }
    if (format == EXPORT_JSON) Book_Json_End(out, books == 0);
    // Writes what is left below CHUNK, and for a catalogue without books the header or the empty
    // JSON list.
    flush();
    const bool closed = dos_close(handle) == 0;
    // The close counts as part of the writing. The file is deleted after it, so that no partial
    // export remains, and a write or close failure is reported ahead of a read failure.
    if (r != RF_NOT_FOUND || !written || !closed) {
        dos_delete(name);
        error = !written || !closed ? (dos_disk_full() ? "the disk is full" : "the file could not be written")
                                    : "a book of the catalogue could not be read";
        return -1;
    }
    return books;
}

intptr_t Export_Books(Window* owner) {
    if (!Catalogue_Is_Open()) {
        message_box(owner, "You Must OPEN or CREATE a DataBase First", CAPTION, MB_ICONSTOP);
        return 1;
    }
    return Run_Dialog(owner, EXPORT_TEMPLATE, EXPORT_DLGPROC);
}

intptr_t EXPORT_DLGPROC(Window* dialog, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    switch (message) {
    case WM_INITDIALOG:
        dialog_shown = 1;
        init(dialog);
        return 1;
    case WM_COMMAND:
        if (wparam == IDCANCEL) {
            end_dialog(dialog, IDCANCEL);
            return 1;
        }
        if (wparam == IDC_EXPORT_RUN) {
            run_export(dialog);
            return 1;
        }
        if (wparam == IDC_EXPORT_FORMAT && command_code(lparam) == CBN_SELCHANGE) {
            set_extension(dialog, static_cast<ExportFormat>(std::max(0, combo_get_cur_sel(dialog, IDC_EXPORT_FORMAT))));
            return 1;
        }
        break;
    default:
        break;
    }
    return Dialog_Common_Handling(dialog, message, wparam, lparam);
}
