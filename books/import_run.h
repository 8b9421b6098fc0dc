// A whole import, from the bytes of a file to books stored in a catalogue: the file read in its
// encoding, its header matched to a plan, every data row mapped, normalised and either stored,
// refused (with its line and why) or skipped as a duplicate, the books committed in batches, and
// the import stopped between two books when the caller cancels it or a write fails. What the
// command line and the program share; the caller opens and closes the catalogue.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "books/book_csv.h"
#include "books/book_import.h"
#include "books/csv.h"
#include "books/import_stream.h"
#include "books/import_text.h"
#include "engine/rf.h"

enum : int {
    QUOTE_AUTO = -1,  // as the program that wrote the file does (double quotes for our own and --map)
    QUOTE_DOUBLE,     // RFC 4180 double quotes
    QUOTE_NONE,       // a quote is text
};

// How to read the file: which program wrote it (or the user's --map), its delimiter and encoding.
struct ImportFormat {
    bool have_source = false;  // false: told from the header
    BookSource source = SOURCE_SHELFLOG;
    std::string map;           // not empty: the user's own mapping, "FIELD=COLUMN,..."
    char delimiter = 0;        // 0: told from the header row
    ImportEncoding encoding = ENCODING_AUTO;
    int quote = QUOTE_AUTO;    // whether fields may be quoted
};

// The file read and planned: what a preview shows and an import runs on.
struct ImportInput {
    std::string text;                 // the file as UTF-8
    ImportEncoding encoding = ENCODING_UTF8;  // what it was read as
    std::vector<ImportTextWarning> text_warnings;  // bytes that did not decode
    char delimiter = ',';
    bool quotes = true;               // fields may be quoted
    bool json = false;                // the file was our own JSON export, read as its CSV form
    std::vector<std::string> header;  // the header row's fields
    ImportPlan plan;
    size_t body = 0;                  // where the first data row starts in `text`
    long body_line = 2;               // and its line
    std::vector<long> row_lines;      // of a JSON file: the line of each data row's object
    // A CSV file read piece by piece (Import_Open_File): `text` is unused, the stream's window
    // holds the part of the file being read, and `body` is a place in that window.
    std::shared_ptr<ImportStream> stream;
};

// Reads `bytes` by `format` into `in`. False when the file cannot be imported at all: `error` says
// why and `error_line` is the line it is about (1: the header), 0 when about no line.
bool Import_Open(const std::string& bytes, const ImportFormat& format, ImportInput& in, std::string& error,
                 long& error_line);

// As Import_Open, reading `file` (from its start; standard input too) piece by piece, so that the
// import holds only a few pieces of a CSV file whatever its size (our JSON export is read whole).
// False with `read_errno` set when the file cannot be read.
bool Import_Open_File(std::FILE* file, const ImportFormat& format, ImportInput& in, std::string& error,
                      long& error_line, int& read_errno);

// A reader of the data rows of `in`, from the first.
CsvReader Import_Rows(const ImportInput& in);

constexpr long IMPORT_BATCH_BOOKS = 500;
constexpr double IMPORT_BATCH_SECONDS = 1.0;

struct ImportSettings {
    BookImportOptions book{false, false};
    bool skip_duplicates = false;
    bool store = true;    // false: a dry run, nothing is added (a catalogue given is only read)
    bool batches = true;  // commit batches of books; false: every add is a change of its own
    // A batch is committed once it holds `batch` books and, when `batch_seconds` is not 0, has been
    // open that long too: each commit rewrites through the journal every existing block its books
    // touched (index leaves all over the file), so small commits of a large import write the file
    // many times over, while a second's work is all a crash can take from a time-bound batch.
    long batch = IMPORT_BATCH_BOOKS;
    double batch_seconds = IMPORT_BATCH_SECONDS;
};

struct ImportProgress {
    long rows;           // data rows read so far
    long stored;         // books committed so far
    size_t done_bytes;   // of the file's text read so far
    size_t total_bytes;
};

struct ImportEvents {
    // A problem of one row: "refused: ..." or "warning: ...", with the line the row starts on.
    std::function<void(long line, const std::string& text)> problem;
    // Called after every row; returning false stops the import between two books, with every book
    // added so far committed.
    std::function<bool(const ImportProgress&)> progress;
};

struct ImportTally {
    long rows = 0;        // data rows of the file (blank lines are none), read or not
    long imported = 0;    // books added (committed, or would be in a dry run)
    long truncated = 0;   // of them, books with a field cut to its width
    long refused = 0;     // rows refused, each reported as a problem
    long refused_for_length = 0;  // of them, rows refused for a text longer than its field
    long duplicates = 0;  // rows skipped as books the catalogue already has
    long not_imported = 0;  // rows neither stored, refused nor skipped: those of a stopped import
    long transliterated = 0;  // of the imported, books with letters written as their Latin letters
    long stopped_at = 0;  // the first line not imported when the import stopped early, else 0
    bool cancelled = false;
    int16_t failure = RF_OK;           // the engine status that stopped the import, else RF_OK
    const char* failed_step = "add to";  // what failed: "add to", "commit to", ...
};

// Runs the import of `in` into `file` (nullptr: no catalogue, only with settings.store false). The
// file must be open and in no batch. Every row is accounted for: rows = imported + refused +
// duplicates + not_imported. After a failure or a cancel, `imported` counts the books that stand.
ImportTally Import_Run(RecordFile* file, const ImportInput& in, const ImportSettings& settings,
                       const ImportEvents& events);

// The first `count` data rows of `in` mapped to the eight fields as the import would store them
// (before normalising), for a preview; a row that cannot be read is left out.
std::vector<std::vector<std::string>> Import_Preview(const ImportInput& in, int count);
