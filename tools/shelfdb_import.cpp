// shelfdb import FILE CSV [OPTIONS]: adds every row of a CSV or TSV file as a book, creating the
// catalogue when it does not exist. The file's columns are matched by name: our own export, the
// exports of other catalogue programs (detected from the header, or named with --from), or the
// user's --map. Rows are normalised as the Add dialog normalises typed text unless --raw. The books
// are committed in batches, so that an interrupted import leaves every book of the batches before
// it stored. Problems go to standard error (the first few) and to --report FILE (all); the summary
// goes to standard output.
#include <signal.h>
#include <time.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "books/book_csv.h"
#include "books/book_import.h"
#include "books/book_record.h"
#include "books/csv.h"
#include "books/import_run.h"
#include "books/import_text.h"
#include "platform/dos/dos.h"
#include "tools/shelfdb.h"
#include "tools/shelfdb_books.h"

const ShelfdbOption shelfdb_import_options[] = {
    {"--from P", "the program that wrote the file: shelflog, goodreads, librarything or calibre "
                 "(default: told from the header)"},
    {"--map MAP", "the columns for anything else: 'Title=Book,Author=Writer,Comments=Notes' (FIELD=COLUMN; "
                  "FIELD is one of our eight columns or Author, a \"First Last\" or \"Last, First\" column)"},
    {"-d C, --delimiter C", "fields separated by C (default: told from the header: comma, tab or semicolon)"},
    {"--tab", "fields separated by tabs"},
    {"--encoding E", "the file's encoding: utf-8 (default), cp1252 or latin1"},
    {"--truncate", "cut a text longer than its field (default: refuse the row)"},
    {"--overflow comments", "cut a text longer than its field and keep its whole text in the comments"},
    {"--raw", "store the texts as given: no capitalisation, no page-count check"},
    {"--skip-duplicates", "leave out a book whose title and author last name (as stored) a book has already"},
    {"--dry-run", "do everything but store the books, and print the same summary"},
    {"--quiet", "print no problems on standard error, only the summary"},
    {"--report FILE", "write every problem to FILE"},
    {"--batch N", "commit after every N books (default 500) and at the end"},
};
const int shelfdb_import_option_count = sizeof shelfdb_import_options / sizeof shelfdb_import_options[0];

namespace {

// Opens tried while another process makes the file: up to half a minute, for a loaded machine where
// the maker's writes and flush wait their turn.
constexpr int SHARED_CREATE_RETRIES = 1500;
constexpr int SHARED_CREATE_PAUSE_MS = 20;
constexpr int SHARED_HELD_RETRIES = 10;   // 200 ms for a whole file that is refused
constexpr long DEFAULT_BATCH = 500;
constexpr long SHOWN_PROBLEMS = 10;  // on standard error; --report has them all

char work_buffer[BOOK_WORK_BUFFER_SIZE];

volatile sig_atomic_t interrupted = 0;
void on_interrupt(int) { interrupted = 1; }

struct Options {
    BookImportOptions book{false, false};
    ImportFormat format;
    bool skip_duplicates = false;
    bool dry_run = false;
    bool quiet = false;
    const char* report = nullptr;
    long batch = DEFAULT_BATCH;
};

void print_import_help() {
    std::printf("Usage: shelfdb [--shared] import FILE CSV [OPTIONS]\n"
                "\n"
                "Adds the books of CSV ('-' for standard input) to the catalogue FILE, creating it\n"
                "when it does not exist. Columns are matched by name; unknown columns are ignored.\n"
                "\n");
    for (int i = 0; i < shelfdb_import_option_count; ++i)
        shelfdb_print_help_entry(shelfdb_import_options[i].name, shelfdb_import_options[i].summary);
}

// False after the usage message.
bool parse_options(int argc, char** argv, Options& o, int& rc) {
    char message[300];
    const auto fail = [&](const char* text) {
        rc = shelfdb_usage_error(text);
        return false;
    };
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        const bool has_value = i + 1 < argc;
        if (a == "--truncate") {
            o.book.truncate = true;
        } else if (a == "--raw") {
            o.book.raw = true;
        } else if (a == "--overflow" && has_value) {
            const std::string v = argv[++i];
            if (v == "comments") o.book.overflow_to_comments = true;
            else if (v == "truncate") o.book.truncate = true;
            else if (v != "refuse") return fail("import: --overflow takes comments, truncate or refuse");
        } else if (a == "--from" && has_value) {
            if (!Book_Source_By_Name(argv[++i], o.format.source)) {
                std::snprintf(message, sizeof message,
                              "import: --from takes shelflog, goodreads, librarything or calibre, not '%.60s'",
                              argv[i]);
                return fail(message);
            }
            o.format.have_source = true;
        } else if (a == "--map" && has_value) {
            o.format.map = argv[++i];
        } else if ((a == "-d" || a == "--delimiter") && has_value) {
            const std::string v = argv[++i];
            if (v == "\\t" || v == "tab") o.format.delimiter = '\t';
            else if (v.size() == 1 && v != "\"" && v != "\r" && v != "\n") o.format.delimiter = v[0];
            else return fail("import: --delimiter takes one character (or \\t)");
        } else if (a == "--tab") {
            o.format.delimiter = '\t';
        } else if (a == "--encoding" && has_value) {
            if (!Import_Encoding_By_Name(argv[++i], o.format.encoding))
                return fail("import: --encoding takes utf-8, cp1252 or latin1");
        } else if (a == "--skip-duplicates") {
            o.skip_duplicates = true;
        } else if (a == "--dry-run") {
            o.dry_run = true;
        } else if (a == "--quiet" || a == "-q") {
            o.quiet = true;
        } else if (a == "--report" && has_value) {
            o.report = argv[++i];
        } else if (a == "--batch" && has_value) {
            char* end = nullptr;
            o.batch = std::strtol(argv[++i], &end, 10);
            if (*argv[i] == 0 || *end != 0 || o.batch < 1) return fail("import: --batch takes a number from 1 up");
        } else {
            std::snprintf(message, sizeof message, "import: unknown or incomplete argument '%.60s'", argv[i]);
            return fail(message);
        }
    }
    if (o.format.have_source && !o.format.map.empty()) return fail("import: give --from or --map, not both");
    return true;
}

// The problems of the rows: the first few on standard error, every one in the report file.
class Problems {
public:
    Problems(const char* csv, bool quiet, FILE* report) : csv_(csv), quiet_(quiet), report_(report) {}
    void add(long line, const std::string& text) {
        ++count_;
        char head[64];
        std::snprintf(head, sizeof head, " line %ld: ", line);
        const std::string full = "shelfdb: " + csv_ + head + text + "\n";
        if (report_ != nullptr) std::fputs(full.c_str() + 9, report_);
        if (!quiet_ && count_ <= SHOWN_PROBLEMS) std::fputs(full.c_str(), stderr);
    }
    void finish(const char* report_name) const {
        if (quiet_ || count_ <= SHOWN_PROBLEMS) return;
        std::fprintf(stderr, "shelfdb: %ld more problems not shown%s\n", count_ - SHOWN_PROBLEMS,
                     report_name != nullptr ? "; the report lists every one" : "; --report FILE lists every one");
    }

private:
    std::string csv_;
    bool quiet_;
    FILE* report_;
    long count_ = 0;
};

bool read_all(FILE* f, std::string& text) {
    char chunk[1 << 16];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) text.append(chunk, n);
    return std::ferror(f) == 0;
}

// The bytes of the CSV file, or of standard input for "-"; false after the message.
bool read_input(const char* csv, std::string& text) {
    if (std::strcmp(csv, "-") == 0) {
        if (read_all(stdin, text)) return true;
        std::fprintf(stderr, "shelfdb: import: cannot read standard input: %s\n", std::strerror(errno));
        return false;
    }
    FILE* f = std::fopen(csv, "rb");
    if (f == nullptr) {
        const int e = errno;
        std::fprintf(stderr, "shelfdb: import: cannot read %s: %s\n", csv,
                     e == ENOENT ? "no such file" : std::strerror(e));
        return false;
    }
    const bool ok = read_all(f, text);
    const int e = errno;
    std::fclose(f);
    if (!ok)
        std::fprintf(stderr, "shelfdb: import: cannot read %s: %s\n", csv,
                     e == EISDIR ? "is a directory" : std::strerror(e));
    return ok;
}

// Opens the catalogue, creating it when there is no such file.
int16_t open_or_create(RecordFile* file, const char* name) {
    if (!shelfdb_shared) {
        if (dos_exists(name)) return shelfdb_open(file, name, work_buffer, sizeof work_buffer);
        return rf_create(file, name, work_buffer, sizeof work_buffer);
    }
    // A new file is opened exclusively; in shared access it is closed and opened again to be
    // shared. Another import may be making the file at the same moment: while its maker holds it,
    // the file is refused (and where the directory gives no second names, so that it is built
    // under its own name, it may read short), and the open is tried again for a while.
    // A file that already holds a whole catalogue header and is refused is held by another program
    // (exclusively): its maker, if it is one, is only closing it, so the wait for it is short and
    // the open is then refused as in use instead of waiting for the other program to end.
    int16_t r = RF_NOT_FOUND;
    int refused_whole = 0;
    for (int attempt = 0; attempt < SHARED_CREATE_RETRIES; ++attempt) {
        if (!dos_exists(name)) {
            r = rf_create(file, name, work_buffer, sizeof work_buffer);
            if (r == RF_OK) r = rf_close(file);
            if (r != RF_OK && r != RF_FILE_EXISTS) return r;
        }
        r = shelfdb_open(file, name, work_buffer, sizeof work_buffer);
        if (r != RF_NOT_FOUND && r != RF_SHORT_READ && r != RF_BAD_HEADER) return r;
        if (r == RF_NOT_FOUND && shelfdb_header_kind(name) == 2 && ++refused_whole > SHARED_HELD_RETRIES) return r;
        const timespec pause{0, SHARED_CREATE_PAUSE_MS * 1000000L};
        nanosleep(&pause, nullptr);
    }
    return r;
}

void print_summary(const Options& o, const ImportTally& t) {
    std::printf("%s%ld books, truncated %ld, refused %ld", o.dry_run ? "dry run, nothing stored: would import "
                                                                     : "imported ",
                t.imported, t.truncated, t.refused);
    if (o.skip_duplicates) std::printf(", duplicates skipped %ld", t.duplicates);
    std::printf("\n");
}

}  // namespace

int shelfdb_import(int argc, char** argv) {
    if (argc >= 1 && (std::strcmp(argv[0], "--help") == 0 || std::strcmp(argv[0], "-h") == 0)) {
        print_import_help();
        return SHELFDB_OK;
    }
    if (argc < 2) return shelfdb_usage_error("import takes a catalogue file and a CSV file");
    Options o;
    int rc = SHELFDB_OK;
    if (!parse_options(argc, argv, o, rc)) return rc;
    const char* db = argv[0];
    const char* csv = argv[1];
    const char* csv_shown = std::strcmp(csv, "-") == 0 ? "standard input" : csv;

    std::string bytes, error;
    if (!read_input(csv, bytes)) return SHELFDB_FAILED;
    ImportInput input;
    long error_line = 0;
    if (!Import_Open(bytes, o.format, input, error, error_line)) {
        if (error_line > 0) std::fprintf(stderr, "shelfdb: %s line %ld: %s\n", csv_shown, error_line, error.c_str());
        else std::fprintf(stderr, "shelfdb: %s: %s\n", csv_shown, error.c_str());
        return SHELFDB_FAILED;
    }
    bytes.clear();

    FILE* report = nullptr;
    if (o.report != nullptr && (report = std::fopen(o.report, "w")) == nullptr) {
        std::fprintf(stderr, "shelfdb: import: cannot write the report %s: %s\n", o.report, std::strerror(errno));
        return SHELFDB_FAILED;
    }
    Problems problems(csv_shown, o.quiet, report);

    Build_Field_Table();
    RecordFile file{};
    bool open = false;
    if (!o.dry_run) {
        const bool existed = dos_exists(db);
        const int16_t opened = open_or_create(&file, db);
        if (opened != RF_OK) {
            if (report != nullptr) std::fclose(report);
            if (existed) return shelfdb_open_failed(db, opened, true);
            if (opened == RF_NOT_FOUND) {
                std::fprintf(stderr, "shelfdb: create %s: %s\n", db, shelfdb_create_cause(db));
                return SHELFDB_FAILED;
            }
            return shelfdb_fail("create", db, opened);
        }
        open = true;
    } else if (dos_exists(db)) {
        // A dry run reads the catalogue only for --skip-duplicates.
        const int16_t opened = shelfdb_open_to_read(&file, db, work_buffer, sizeof work_buffer);
        if (opened != RF_OK) {
            if (report != nullptr) std::fclose(report);
            return shelfdb_open_failed(db, opened, false);
        }
        open = true;
    }

    // An interrupted import stops between two books and commits what it has.
    struct sigaction action{};
    action.sa_handler = on_interrupt;
    sigemptyset(&action.sa_mask);
    for (const int s : {SIGINT, SIGTERM, SIGHUP}) sigaction(s, &action, nullptr);

    ImportSettings settings;
    settings.book = o.book;
    settings.skip_duplicates = o.skip_duplicates;
    settings.store = !o.dry_run;
    // In shared access every book is a change of its own, so that the other processes can go on
    // between two books.
    settings.batches = !shelfdb_shared;
    settings.batch = o.batch;
    ImportEvents events;
    events.problem = [&](long at, const std::string& text) { problems.add(at, text); };
    events.progress = [](const ImportProgress&) { return interrupted == 0; };
    const ImportTally tally = Import_Run(open ? &file : nullptr, input, settings, events);
    int16_t failure = tally.failure;
    const char* failed_step = tally.failed_step;
    int16_t closed = RF_OK;
    if (open) {
        // The program shows a catalogue in title order first: with the positions of that order in
        // hand, the close leaves them beside the catalogue, and the first screen of even a large
        // one needs no count through the titles.
        if (tally.imported > 0 && file.access_mode == RF_ACCESS_EXCLUSIVE) rf_position(&file, KEY_TITLE, 0);
        closed = rf_close(&file);
        if (closed != RF_OK && failure == RF_OK) {
            failure = closed;
            failed_step = "close";
        }
    }
    const long safe = tally.imported;
    const long stopped_at = tally.stopped_at;
    problems.finish(o.report);
    const bool report_lost = report != nullptr && (std::ferror(report) != 0) + (std::fclose(report) != 0) > 0;
    if (report_lost) std::fprintf(stderr, "shelfdb: import: the report %s was not written whole\n", o.report);
    print_summary(o, tally);
    if (failure != RF_OK) {
        std::fprintf(stderr, "shelfdb: %s %s: %s\n", failed_step, db, shelfdb_status_text(failure).c_str());
        if (o.dry_run) return SHELFDB_FAILED;
        if (stopped_at > 0)
            std::fprintf(stderr, "shelfdb: %ld books are stored and safe; the rows from line %ld on were not imported\n",
                         safe, stopped_at);
        else
            std::fprintf(stderr, "shelfdb: %ld books are stored and safe\n", safe);
        return SHELFDB_FAILED;
    }
    if (tally.cancelled) {
        if (o.dry_run) std::fprintf(stderr, "shelfdb: interrupted at line %ld\n", stopped_at);
        else
            std::fprintf(stderr, "shelfdb: interrupted: %ld books are stored and safe; the rows from line %ld on "
                                 "were not imported\n", safe, stopped_at);
        return SHELFDB_FAILED;
    }
    if (report_lost) return SHELFDB_FAILED;
    return tally.refused == 0 ? SHELFDB_OK : SHELFDB_REFUSED;
}
