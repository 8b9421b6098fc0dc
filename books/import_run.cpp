#include "books/import_run.h"

#include <cstring>
#include <set>
#include <utility>

#include "books/book_record.h"

namespace {

std::string known_headers() {
    return "our own (Title,Author Last,...), a Goodreads, LibraryThing or calibre export; name the program "
           "with --from or the columns with --map";
}

// True when a stored book has the title and author last name of `book` (both as stored).
bool stored_duplicate(RecordFile* file, const BookRecord& book, int16_t& status) {
    static BookRecord other;
    bool found = false;
    int16_t r = rf_find(file, KEY_TITLE, book.title, 'S', RF_FIND_EQUAL);
    while (r == RF_OK && std::strcmp(file->op_key, book.title) == 0) {
        Point_Fields_At(&other);
        r = rf_read(file, book_fields);
        if (r != RF_OK) break;
        if (std::strcmp(other.author_last, book.author_last) == 0) {
            found = true;
            break;
        }
        r = rf_step(file, KEY_TITLE, RF_NEXT);
    }
    status = (r == RF_OK || r == RF_NOT_FOUND || found) ? int16_t{RF_OK} : r;
    return found;
}

bool blank_row(const std::vector<std::string>& fields) { return fields.size() == 1 && fields[0].empty(); }

// The data rows from the reader's place to the end, for the accounting of a stopped import.
long rows_left(CsvReader& reader) {
    std::vector<std::string> fields;
    long line = 0, rows = 0;
    for (;;) {
        const CsvResult r = Csv_Next_Row(reader, fields, line);
        if (r == CSV_END) break;
        if (r == CSV_ROW && blank_row(fields)) continue;
        ++rows;
        if (r == CSV_UNTERMINATED) break;
    }
    return rows;
}

}  // namespace

bool Import_Open(const std::string& bytes, const ImportFormat& format, ImportInput& in, std::string& error,
                 long& error_line) {
    in = ImportInput{};
    error_line = 0;
    if (!Import_Text_To_Utf8(bytes, format.encoding, in.text, error)) return false;
    in.delimiter = format.delimiter != 0 ? format.delimiter : Csv_Guess_Delimiter(in.text);
    CsvReader reader = Csv_Open(in.text, in.delimiter);
    long line = 0;
    error_line = 1;
    if (Csv_Next_Row(reader, in.header, line) != CSV_ROW) {
        error = "no header row";
        return false;
    }
    in.body = reader.pos;
    in.body_line = reader.line;
    bool planned;
    if (!format.map.empty()) {
        planned = Import_Plan_From_Map(format.map, in.header, in.plan, error);
    } else {
        BookSource source = format.source;
        if (!format.have_source && !Book_Source_Detect(in.header, source)) {
            error = "the header is none that import knows: " + known_headers();
            return false;
        }
        planned = Import_Plan_For(source, in.header, in.plan, error);
    }
    if (!planned) return false;
    // Other programs write an ISBN as ="0547773749" without quoting the field; only our own export
    // is read strictly.
    in.bare_quotes = in.delimiter == '\t' || in.plan.source != SOURCE_SHELFLOG;
    error_line = 0;
    return true;
}

CsvReader Import_Rows(const ImportInput& in) {
    CsvReader reader = Csv_Open(in.text, in.delimiter);
    reader.pos = in.body;
    reader.line = in.body_line;
    reader.bare_quotes = in.bare_quotes;
    return reader;
}

std::vector<std::vector<std::string>> Import_Preview(const ImportInput& in, int count) {
    std::vector<std::vector<std::string>> rows;
    CsvReader reader = Import_Rows(in);
    std::vector<std::string> fields;
    long line = 0;
    while (static_cast<int>(rows.size()) < count) {
        const CsvResult r = Csv_Next_Row(reader, fields, line);
        if (r == CSV_END || r == CSV_UNTERMINATED) break;
        if (r != CSV_ROW || blank_row(fields) || fields.size() != in.plan.columns) continue;
        rows.push_back(Import_Row(in.plan, fields));
    }
    return rows;
}

ImportTally Import_Run(RecordFile* file, const ImportInput& in, const ImportSettings& settings,
                       const ImportEvents& events) {
    ImportTally tally;
    CsvReader reader = Import_Rows(in);
    const auto problem = [&](long line, const std::string& text) {
        if (events.problem) events.problem(line, text);
    };
    static BookRecord book;
    std::vector<std::string> fields;
    long line = 0;
    long in_batch = 0;         // books added since the last commit
    long truncated_in_batch = 0;
    long batch_line = 0;       // the line of the batch's first book
    std::set<std::pair<std::string, std::string>> added;  // title and author last of this run's books
    const bool storing = file != nullptr && settings.store;
    const auto begin = [&]() { return settings.batches ? rf_begin_batch(file) : int16_t{RF_OK}; };
    bool batch_open = false;
    // Commits the books added since the last commit: false, with the failure, when that fails.
    const auto commit = [&]() {
        if (!batch_open) return true;
        batch_open = false;
        const int16_t ended = settings.batches ? rf_end_batch(file) : int16_t{RF_OK};
        if (ended != RF_OK) {
            // A batch whose commit fails stands not at all; an add that failed first is the cause.
            if (tally.failure == RF_OK) {
                tally.failure = ended;
                tally.failed_step = "commit to";
            }
            tally.stopped_at = batch_line;
            return false;
        }
        tally.imported += in_batch;
        tally.truncated += truncated_in_batch;
        in_batch = truncated_in_batch = 0;
        return true;
    };
    bool stopped = false;
    for (;;) {
        const CsvResult row = Csv_Next_Row(reader, fields, line);
        if (row == CSV_END) break;
        if (row == CSV_ROW && blank_row(fields)) continue;
        ++tally.rows;
        if (row != CSV_ROW) {
            problem(line, row == CSV_UNTERMINATED ? "refused: a quoted field is never closed"
                                                  : "refused: a quote out of place");
            ++tally.refused;
            if (row == CSV_UNTERMINATED) break;
        } else if (fields.size() != in.plan.columns) {
            problem(line, "refused: " + std::to_string(fields.size()) + " fields, the header has " +
                              std::to_string(in.plan.columns));
            ++tally.refused;
        } else {
            const BookImportResult result = Book_From_Csv(Import_Row(in.plan, fields), settings.book, book);
            for (const std::string& w : result.warnings) problem(line, "warning: " + w);
            bool skip = false;
            if (result.refused) {
                problem(line, "refused: " + result.error);
                ++tally.refused;
                skip = true;
            } else if (settings.skip_duplicates) {
                const auto key = std::make_pair(std::string(book.title), std::string(book.author_last));
                int16_t status = RF_OK;
                if (added.count(key) != 0 || (file != nullptr && stored_duplicate(file, book, status))) {
                    ++tally.duplicates;
                    skip = true;
                } else if (status != RF_OK) {
                    tally.failure = status;
                    tally.failed_step = "look for duplicates in";
                    tally.stopped_at = line;
                    stopped = true;
                    break;
                } else {
                    added.insert(key);
                }
            }
            if (!skip) {
                if (storing) {
                    if (!batch_open) {
                        if (const int16_t begun = begin(); begun != RF_OK) {
                            tally.failure = begun;
                            tally.failed_step = "begin a batch of";
                            tally.stopped_at = line;
                            stopped = true;
                            break;
                        }
                        batch_open = true;
                    }
                    if (in_batch == 0) batch_line = line;
                    Point_Fields_At(&book);
                    const int16_t stored = rf_add(file, book_fields);
                    Point_Fields_At(&current_book);
                    if (stored < 0) {
                        tally.failure = stored;
                        tally.stopped_at = line;
                        stopped = true;
                        break;
                    }
                }
                ++in_batch;
                if (result.truncated) ++truncated_in_batch;
                if (!storing) {
                    tally.imported += in_batch;
                    tally.truncated += truncated_in_batch;
                    in_batch = truncated_in_batch = 0;
                }
                if (in_batch == settings.batch && !commit()) {
                    stopped = true;
                    break;
                }
            }
        }
        if (events.progress &&
            !events.progress(ImportProgress{tally.rows, tally.imported, reader.pos, in.text.size()})) {
            tally.cancelled = true;
            tally.stopped_at = reader.line;
            stopped = true;
            break;
        }
    }
    Point_Fields_At(&current_book);
    // The books added before a failed add are committed all the same: each of them is whole.
    if (storing) commit();
    // The row that stopped the import was counted as read; those after it are counted here.
    if (stopped) tally.rows += rows_left(reader);
    tally.not_imported = tally.rows - tally.imported - tally.refused - tally.duplicates;
    return tally;
}
