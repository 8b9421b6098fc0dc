// shelfdb import FILE CSV [--truncate] [--raw]: adds every row of a CSV file as a book, creating the
// catalogue when it does not exist. Rows are normalised as the Add dialog normalises typed text unless
// --raw. Problems are reported on standard error with the CSV's line; the summary goes to standard
// output. Exit status: 0 all rows stored, 3 some rows refused, 1 an engine or file failure.
#include <time.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "books/book_csv.h"
#include "books/book_record.h"
#include "books/csv.h"
#include "engine/op.h"
#include "tools/shelfdb.h"
#include "tools/shelfdb_books.h"

namespace {

constexpr int SHELFDB_REFUSED = 3;
// Opens tried while another process makes the file: up to half a minute, for a loaded machine where
// the maker's writes and flush wait their turn.
constexpr int SHARED_CREATE_RETRIES = 1500;
constexpr int SHARED_CREATE_PAUSE_MS = 20;

char work_buffer[BOOK_WORK_BUFFER_SIZE];

bool read_whole(const char* name, std::string& text) {
    FILE* f = std::fopen(name, "rb");
    if (f == nullptr) return false;
    char chunk[1 << 16];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) text.append(chunk, n);
    const bool ok = std::ferror(f) == 0;
    std::fclose(f);
    return ok;
}

void report(const char* csv, long line, const char* kind, const std::string& text) {
    std::fprintf(stderr, "shelfdb: %s line %ld: %s%s\n", csv, line, kind, text.c_str());
}

bool file_exists(const char* name) {
    FILE* f = std::fopen(name, "rb");
    if (f == nullptr) return false;
    std::fclose(f);
    return true;
}

// Opens the catalogue, creating it when there is no such file.
int16_t open_or_create(RecordFile* file, const char* name) {
    Build_Field_Table();
    if (!shelfdb_shared) {
        if (file_exists(name)) return shelfdb_open(file, name, work_buffer, sizeof work_buffer);
        return rf_create(file, name, work_buffer, sizeof work_buffer);
    }
    // A new file is opened exclusively; in shared access it is closed and opened again to be
    // shared. Another import may be making the file at the same moment: while it does, the file
    // is refused or reads short, and the open is tried again for a while.
    int16_t r = RF_NOT_FOUND;
    for (int attempt = 0; attempt < SHARED_CREATE_RETRIES; ++attempt) {
        if (!file_exists(name)) {
            r = rf_create(file, name, work_buffer, sizeof work_buffer);
            if (r == RF_OK) r = rf_close(file);
            if (r != RF_OK && r != RF_FILE_EXISTS) return r;
        }
        r = shelfdb_open(file, name, work_buffer, sizeof work_buffer);
        if (r != RF_NOT_FOUND && r != RF_SHORT_READ && r != RF_BAD_HEADER) return r;
        const timespec pause{0, SHARED_CREATE_PAUSE_MS * 1000000L};
        nanosleep(&pause, nullptr);
    }
    return r;
}

}  // namespace

int shelfdb_import(int argc, char** argv) {
    if (argc < 2) return shelfdb_usage_error("import takes a catalogue file and a CSV file");
    BookImportOptions options{false, false};
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--truncate") == 0) {
            options.truncate = true;
        } else if (std::strcmp(argv[i], "--raw") == 0) {
            options.raw = true;
        } else {
            char message[160];
            std::snprintf(message, sizeof message, "import: unknown argument '%.60s'", argv[i]);
            return shelfdb_usage_error(message);
        }
    }
    const char* db = argv[0];
    const char* csv = argv[1];
    std::string text;
    if (!read_whole(csv, text)) {
        std::fprintf(stderr, "shelfdb: cannot read %s\n", csv);
        return SHELFDB_FAILED;
    }
    CsvReader reader = Csv_Open(text);
    std::vector<std::string> fields;
    long line = 0;
    if (Csv_Next_Row(reader, fields, line) != CSV_ROW || !Book_Csv_Is_Header(fields)) {
        std::string expected;
        for (const char* column : BOOK_CSV_COLUMNS) expected += (expected.empty() ? "" : ",") + std::string(column);
        std::fprintf(stderr, "shelfdb: %s line 1: the header must be %s\n", csv, expected.c_str());
        return SHELFDB_FAILED;
    }

    RecordFile file{};
    const int16_t opened = open_or_create(&file, db);
    if (opened != RF_OK) return shelfdb_fail("open", db, opened);
    // One change around the whole import: the disk is flushed once, at its end, not after every book.
    // In shared access every book is an operation of its own, so that the others can go on between.
    if (!shelfdb_shared) op_begin_change(&file);
    long imported = 0, refused = 0;
    int16_t failure = RF_OK;
    for (;;) {
        const CsvResult row = Csv_Next_Row(reader, fields, line);
        if (row == CSV_END) break;
        if (row != CSV_ROW) {
            report(csv, line, "refused: ", row == CSV_UNTERMINATED ? "a quoted field is never closed"
                                                                    : "a quote out of place");
            ++refused;
            if (row == CSV_UNTERMINATED) break;
            continue;
        }
        if (fields.size() == 1 && fields[0].empty()) continue;  // a blank line
        const BookImportResult result = Book_From_Csv(fields, options, current_book);
        for (const std::string& w : result.warnings) report(csv, line, "warning: ", w);
        if (result.refused) {
            report(csv, line, "refused: ", result.error);
            ++refused;
            continue;
        }
        Point_Fields_At(&current_book);
        const int16_t added = rf_add(&file, book_fields);
        if (added < 0) {
            failure = added;
            report(csv, line, "", std::string("not stored: ") + rf_status_name(added) + " (" +
                                      std::to_string(added) + ")");
            break;
        }
        ++imported;
    }
    const int16_t ended = shelfdb_shared ? int16_t{RF_OK} : op_end_change(&file);
    const int16_t closed = rf_close(&file);
    std::printf("imported %ld books, refused %ld\n", imported, refused);
    if (failure != RF_OK) return SHELFDB_FAILED;
    if (ended != RF_OK) return shelfdb_fail("write", db, ended);
    if (closed != RF_OK) return shelfdb_fail("close", db, closed);
    return refused == 0 ? SHELFDB_OK : SHELFDB_REFUSED;
}
