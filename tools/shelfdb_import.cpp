// shelfdb import FILE CSV [OPTIONS]: adds every row of a CSV, TSV or JSON file as a book, creating the
// catalogue when it does not exist. The file's columns are matched by name: our own export, the
// exports of other catalogue programs (detected from the header, or named with --from), or the
// user's --map. The import itself (books/import_run) is the program's own: rows normalised as the
// Add dialog normalises typed text unless --raw, committed in batches, so that an interrupted import
// leaves every book of the batches before it stored. Problems go to standard error (the first few)
// and to --report FILE (all); the summary goes to standard output, a progress line to standard error
// when it is a terminal.
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "books/book_csv.h"
#include "books/book_import.h"
#include "books/book_record.h"
#include "books/import_run.h"
#include "books/import_text.h"
#include "platform/dos/dos.h"
#include "tools/shelfdb.h"
#include "tools/shelfdb_books.h"
#include "tools/shelfdb_options.h"

const ShelfdbOption shelfdb_import_options[] = {
    {"--from P", "the program that wrote the file: shelflog, goodreads, librarything, calibre, tellico, gcstar, "
                 "storygraph or libib (default: told from the header)"},
    {"--map MAP", "the columns for anything else: 'Title=Book,Author=Writer,Comments=Notes' (FIELD=COLUMN; "
                  "FIELD is one of our eight columns or Author, a \"First Last\" or \"Last, First\" column; a "
                  "COLUMN holding a comma in double quotes: 'Author=\"AUTHOR (last, first)\"')"},
    {"-d C, --delimiter C", "fields separated by C (default: told from the header: comma, tab or semicolon)"},
    {"--tab", "fields separated by tabs"},
    {"--quote Q", "double: fields may be in double quotes; none: a quote is text (default: as the program that "
                  "wrote the file does; none for GCstar and LibraryThing's tab-separated files)"},
    {"--encoding E", "the file's encoding: auto (default: UTF-8, or Windows-1252 when the bytes say so), utf-8, "
                     "cp1252 or latin1; a byte that does not decode is read as Windows-1252, with a warning"},
    {"--overflow O", "a text longer than its field: comments (default) cuts it after a word and keeps its whole "
                     "text in the comments; truncate cuts it; refuse refuses the row"},
    {"--truncate", "the same as --overflow truncate"},
    {"--strict", "the same as --overflow refuse"},
    {"--raw", "store the texts as given: no capitalisation, no page-count check"},
    {"--skip-duplicates", "leave out a book whose whole title and author last name a book has already"},
    {"--dry-run", "do everything but store the books, and print the same summary"},
    {"-q, --quiet", "print no problems on standard error, only the summary"},
    {"--report FILE", "write every problem to FILE"},
    {"--batch N", "commit after every N books and at the end (default: once a batch has at least 500 books "
                  "and has run for a second)"},
    {"--progress, --no-progress", "show or hide the progress line on standard error (default: shown when it is "
                                  "a terminal)"},
};
const int shelfdb_import_option_count = sizeof shelfdb_import_options / sizeof shelfdb_import_options[0];

namespace {

// Opens tried while another process makes the file: up to half a minute, for a loaded machine where
// the maker's writes and flush wait their turn.
constexpr int SHARED_CREATE_RETRIES = 1500;
constexpr int SHARED_CREATE_PAUSE_MS = 20;
constexpr int SHARED_HELD_RETRIES = 10;   // 200 ms for a whole file that is refused
constexpr long SHOWN_PROBLEMS = 10;  // on standard error; --report has them all
constexpr double PROGRESS_EVERY = 0.25;  // seconds between two progress lines

char work_buffer[BOOK_WORK_BUFFER_SIZE];

volatile sig_atomic_t interrupted = 0;
void on_interrupt(int) { interrupted = 1; }

struct Options {
    BookImportOptions book{false, false, true};
    ImportFormat format;
    bool skip_duplicates = false;
    bool dry_run = false;
    bool quiet = false;
    const char* report = nullptr;
    long batch = 0;  // --batch N; 0: the time-bound default (ImportSettings)
    int progress = -1;  // -1: when standard error is a terminal
};

void print_import_help() {
    std::printf("Usage: shelfdb [--shared] import FILE CSV [OPTIONS]\n"
                "\n"
                "Adds the books of CSV ('-' for standard input; CSV, TSV or our own JSON export) to the\n"
                "catalogue FILE, creating it when it does not exist. Columns are matched by name;\n"
                "unknown columns are ignored. Options may stand anywhere, as --name VALUE or --name=VALUE.\n"
                "\n");
    for (int i = 0; i < shelfdb_import_option_count; ++i)
        shelfdb_print_help_entry(shelfdb_import_options[i].name, shelfdb_import_options[i].summary);
}

enum OptionId : int {
    OPT_FROM = 256, OPT_MAP, OPT_TAB, OPT_QUOTE, OPT_ENCODING, OPT_OVERFLOW, OPT_TRUNCATE, OPT_STRICT, OPT_RAW,
    OPT_SKIP_DUPLICATES, OPT_DRY_RUN, OPT_REPORT, OPT_BATCH, OPT_PROGRESS, OPT_NO_PROGRESS, OPT_HELP,
    OPT_DELIMITER = 'd', OPT_QUIET = 'q',
};

const std::vector<ShelfdbOptionDef> option_defs = {
    {"from", true, OPT_FROM},         {"map", true, OPT_MAP},
    {"delimiter", true, OPT_DELIMITER}, {"tab", false, OPT_TAB},
    {"quote", true, OPT_QUOTE},       {"encoding", true, OPT_ENCODING},
    {"overflow", true, OPT_OVERFLOW}, {"truncate", false, OPT_TRUNCATE},
    {"strict", false, OPT_STRICT},    {"raw", false, OPT_RAW},
    {"skip-duplicates", false, OPT_SKIP_DUPLICATES}, {"dry-run", false, OPT_DRY_RUN},
    {"quiet", false, OPT_QUIET},      {"report", true, OPT_REPORT},
    {"batch", true, OPT_BATCH},       {"progress", false, OPT_PROGRESS},
    {"no-progress", false, OPT_NO_PROGRESS}, {"help", false, OPT_HELP},
};

// False after the usage message (or the help, with rc 0).
bool parse_options(int argc, char** argv, Options& o, std::vector<char*>& operands, int& rc) {
    char message[300];
    bool help = false;
    const auto fail = [&](const char* text) {
        shelfdb_usage_error(text);
        return false;
    };
    const auto take = [&](int id, const char* value) {
        const std::string v = value != nullptr ? value : "";
        switch (id) {
            case OPT_FROM:
                if (!Book_Source_By_Name(v, o.format.source)) {
                    std::snprintf(message, sizeof message, "import: --from takes %s, not '%.60s'",
                                  Book_Source_Names().c_str(), value);
                    return fail(message);
                }
                o.format.have_source = true;
                return true;
            case OPT_MAP: o.format.map = v; return true;
            case OPT_DELIMITER:
                if (v == "\\t" || v == "tab") o.format.delimiter = '\t';
                else if (v.size() == 1 && v != "\"" && v != "\r" && v != "\n") o.format.delimiter = v[0];
                else return fail("import: --delimiter takes one character (or \\t)");
                return true;
            case OPT_TAB: o.format.delimiter = '\t'; return true;
            case OPT_QUOTE:
                if (v == "double") o.format.quote = QUOTE_DOUBLE;
                else if (v == "none") o.format.quote = QUOTE_NONE;
                else return fail("import: --quote takes double or none");
                return true;
            case OPT_ENCODING:
                if (!Import_Encoding_By_Name(v, o.format.encoding))
                    return fail("import: --encoding takes auto, utf-8, cp1252 or latin1");
                return true;
            case OPT_OVERFLOW:
                if (v == "comments") o.book = BookImportOptions{false, o.book.raw, true};
                else if (v == "truncate") o.book = BookImportOptions{true, o.book.raw, false};
                else if (v == "refuse") o.book = BookImportOptions{false, o.book.raw, false};
                else return fail("import: --overflow takes comments, truncate or refuse");
                return true;
            case OPT_TRUNCATE: o.book = BookImportOptions{true, o.book.raw, false}; return true;
            case OPT_STRICT: o.book = BookImportOptions{false, o.book.raw, false}; return true;
            case OPT_RAW: o.book.raw = true; return true;
            case OPT_SKIP_DUPLICATES: o.skip_duplicates = true; return true;
            case OPT_DRY_RUN: o.dry_run = true; return true;
            case OPT_QUIET: o.quiet = true; return true;
            case OPT_REPORT: o.report = value; return true;
            case OPT_BATCH: {
                char* end = nullptr;
                o.batch = std::strtol(value, &end, 10);
                if (*value == 0 || *end != 0 || o.batch < 1) return fail("import: --batch takes a number from 1 up");
                return true;
            }
            case OPT_PROGRESS: o.progress = 1; return true;
            case OPT_NO_PROGRESS: o.progress = 0; return true;
            case OPT_HELP: help = true; return true;
        }
        return false;
    };
    if (!shelfdb_options("import", argc, argv, option_defs, take, operands, rc)) return false;
    if (help) {
        print_import_help();
        rc = SHELFDB_OK;
        return false;
    }
    if (operands.size() != 2) {
        rc = operands.size() < 2 ? shelfdb_usage_error("import takes a catalogue file and a CSV file")
                                 : shelfdb_expect_arguments("import", static_cast<int>(operands.size()), 2);
        return false;
    }
    if (o.format.have_source && !o.format.map.empty()) {
        rc = shelfdb_usage_error("import: give --from or --map, not both");
        return false;
    }
    return true;
}

double now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// "12,345"
std::string grouped(long n) {
    std::string digits = std::to_string(n), out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

// The progress line on standard error: rows, rate and time left, written over itself; cleared
// before anything else goes to standard error.
class Progress {
public:
    explicit Progress(bool on) : on_(on), start_(now()) {}
    void show(const ImportProgress& p) {
        if (!on_) return;
        const double t = now();
        if (t - last_ < PROGRESS_EVERY) return;
        last_ = t;
        const double elapsed = t - start_;
        const long rate = elapsed > 0 ? static_cast<long>(static_cast<double>(p.rows) / elapsed) : 0;
        std::string line = "shelfdb: " + grouped(p.rows) + " rows, " + grouped(rate) + " rows/s";
        if (p.done_bytes > 0 && p.done_bytes < p.total_bytes) {
            const double left = elapsed * static_cast<double>(p.total_bytes - p.done_bytes) /
                                static_cast<double>(p.done_bytes);
            line += ", " + grouped(static_cast<long>(left + 0.5)) + " s left";
        }
        clear();
        std::fprintf(stderr, "\r%s", line.c_str());
        std::fflush(stderr);
        width_ = line.size();
    }
    void clear() {
        if (width_ == 0) return;
        std::fprintf(stderr, "\r%*s\r", static_cast<int>(width_), "");
        width_ = 0;
    }

private:
    bool on_;
    double start_, last_ = 0;
    size_t width_ = 0;
};

// The problems of the rows: the first few on standard error, every one in the report file.
class Problems {
public:
    Problems(const char* csv, bool quiet, FILE* report, Progress& progress)
        : csv_(csv), quiet_(quiet), report_(report), progress_(progress) {}
    void add(long line, const std::string& text) {
        ++count_;
        char head[64];
        std::snprintf(head, sizeof head, " line %ld: ", line);
        const std::string full = "shelfdb: " + csv_ + head + text + "\n";
        if (report_ != nullptr) std::fputs(full.c_str() + 9, report_);
        if (!quiet_ && count_ <= SHOWN_PROBLEMS) {
            progress_.clear();
            std::fputs(full.c_str(), stderr);
        }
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
    Progress& progress_;
    long count_ = 0;
};

// Says that the CSV file (or standard input, for "-") cannot be read, and why.
void cannot_read(const char* csv, int e) {
    if (std::strcmp(csv, "-") == 0) std::fprintf(stderr, "shelfdb: import: cannot read standard input: %s\n", std::strerror(e));
    else
        std::fprintf(stderr, "shelfdb: import: cannot read %s: %s\n", csv,
                     e == ENOENT ? "no such file" : e == EISDIR ? "is a directory" : std::strerror(e));
}

// The CSV file, or standard input for "-"; nullptr after the message.
FILE* open_input(const char* csv) {
    if (std::strcmp(csv, "-") == 0) return stdin;
    FILE* f = std::fopen(csv, "rb");
    if (f == nullptr) cannot_read(csv, errno);
    return f;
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

// The summary on standard output. It counts only what is stored: after a stop, the books of the
// rows before it, and the rows not imported with why.
void print_summary(const Options& o, const ImportTally& t, const std::string& stop_cause) {
    std::string counts = "truncated " + std::to_string(t.truncated) + ", refused " + std::to_string(t.refused);
    if (o.skip_duplicates) counts += ", duplicates skipped " + std::to_string(t.duplicates);
    if (o.dry_run) {
        std::printf("dry run, nothing stored: would import %ld books, %s\n", t.imported, counts.c_str());
    } else if (!stop_cause.empty()) {
        std::printf("imported %ld books (stored and safe), %ld rows not imported: %s; %s\n", t.imported,
                    t.not_imported, stop_cause.c_str(), counts.c_str());
    } else {
        std::printf("imported %ld books, %s\n", t.imported, counts.c_str());
    }
}

}  // namespace

int shelfdb_import(int argc, char** argv) {
    if (argc >= 1 && (std::strcmp(argv[0], "--help") == 0 || std::strcmp(argv[0], "-h") == 0)) {
        print_import_help();
        return SHELFDB_OK;
    }
    Options o;
    int rc = SHELFDB_OK;
    std::vector<char*> operands;
    if (!parse_options(argc, argv, o, operands, rc)) return rc;
    const char* db = operands[0];
    const char* csv = operands[1];
    const char* csv_shown = std::strcmp(csv, "-") == 0 ? "standard input" : csv;

    // The file is read piece by piece as the import goes, so that it may be of any size.
    FILE* in_file = open_input(csv);
    if (in_file == nullptr) return SHELFDB_FAILED;
    const auto close_input = [&] {
        if (in_file != stdin) std::fclose(in_file);
        in_file = nullptr;
    };
    std::string error;
    ImportInput input;
    long error_line = 0;
    int read_errno = 0;
    if (!Import_Open_File(in_file, o.format, input, error, error_line, read_errno)) {
        close_input();
        if (read_errno != 0) cannot_read(csv, read_errno);
        else if (error_line > 0) std::fprintf(stderr, "shelfdb: %s line %ld: %s\n", csv_shown, error_line, error.c_str());
        else std::fprintf(stderr, "shelfdb: %s: %s\n", csv_shown, error.c_str());
        return SHELFDB_FAILED;
    }

    FILE* report = nullptr;
    if (o.report != nullptr && (report = std::fopen(o.report, "w")) == nullptr) {
        std::fprintf(stderr, "shelfdb: import: cannot write the report %s: %s\n", o.report, std::strerror(errno));
        return SHELFDB_FAILED;
    }
    Progress progress(o.progress == 1 || (o.progress == -1 && isatty(STDERR_FILENO) == 1));
    Problems problems(csv_shown, o.quiet, report, progress);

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
    if (o.batch > 0) {
        settings.batch = o.batch;
        settings.batch_seconds = 0;
    }
    ImportEvents events;
    events.problem = [&](long at, const std::string& text) { problems.add(at, text); };
    events.progress = [&](const ImportProgress& p) {
        progress.show(p);
        return interrupted == 0;
    };
    const ImportTally tally = Import_Run(open ? &file : nullptr, input, settings, events);
    // A read that failed after the file was read through once ended its rows early.
    const int late_read_errno = input.stream ? input.stream->read_errno() : 0;
    close_input();
    int16_t failure = tally.failure;
    const char* failed_step = tally.failed_step;
    if (open) {
        // The program shows a catalogue in title order first: with the positions of that order in
        // hand, the close leaves them beside the catalogue, and the first screen of even a large
        // one needs no count through the titles. The last title is asked for: the first screens
        // alone are reached by stepping, without the positions.
        int32_t titles = 0;
        if (tally.imported > 0 && file.access_mode == RF_ACCESS_EXCLUSIVE &&
            rf_count(&file, KEY_TITLE, &titles) == RF_OK && titles > 0)
            rf_position(&file, KEY_TITLE, titles - 1);
        const int16_t closed = rf_close(&file);
        if (closed != RF_OK && failure == RF_OK) {
            failure = closed;
            failed_step = "close";
        }
    }
    progress.clear();
    problems.finish(o.report);
    const bool report_lost = report != nullptr && (std::ferror(report) != 0) + (std::fclose(report) != 0) > 0;
    if (report_lost) std::fprintf(stderr, "shelfdb: import: the report %s was not written whole\n", o.report);
    const bool stopped = failure != RF_OK || tally.cancelled;
    std::string cause;
    if (failure != RF_OK && tally.stopped_at > 0) cause = shelfdb_status_text(failure);
    else if (tally.cancelled) cause = "interrupted";
    print_summary(o, tally, cause);
    if (late_read_errno != 0) {
        cannot_read(csv, late_read_errno);
        return SHELFDB_FAILED;
    }
    const long safe = tally.imported;
    if (failure != RF_OK) {
        std::fprintf(stderr, "shelfdb: %s %s: %s\n", failed_step, db, shelfdb_status_text(failure).c_str());
        if (o.dry_run) return SHELFDB_FAILED;
        if (tally.stopped_at > 0)
            std::fprintf(stderr, "shelfdb: %ld books are stored and safe; the rows from line %ld on were not imported\n",
                         safe, tally.stopped_at);
        else
            std::fprintf(stderr, "shelfdb: %ld books are stored and safe\n", safe);
        return SHELFDB_FAILED;
    }
    if (stopped) {
        if (o.dry_run) std::fprintf(stderr, "shelfdb: interrupted at line %ld\n", tally.stopped_at);
        else
            std::fprintf(stderr, "shelfdb: interrupted: %ld books are stored and safe; the rows from line %ld on "
                                 "were not imported\n", safe, tally.stopped_at);
        return SHELFDB_INTERRUPTED;
    }
    if (report_lost) return SHELFDB_FAILED;
    // Rows refused under --strict have a way on; say it.
    if (tally.refused_for_length > 0 && !o.quiet)
        std::fprintf(stderr, "shelfdb: %ld rows refused for a text longer than its field; without --strict they are "
                             "stored, the text cut after a word and kept whole in the comments\n",
                     tally.refused_for_length);
    return tally.refused == 0 ? SHELFDB_OK : SHELFDB_REFUSED;
}
