#include "books/import_run.h"

#include <cctype>
#include <chrono>
#include <cstring>
#include <set>
#include <utility>

#include "books/book_json.h"
#include "books/book_record.h"
#include "platform/text/text1252.h"

namespace {

// Windows-1252 text in lower case, accented capitals too.
std::string lower(const char* text) {
    std::string out = text;
    for (char& c : out) c = static_cast<char>(ansi_lower(static_cast<uint8_t>(c)));
    return out;
}

// What makes two books the same for --skip-duplicates: the whole title (before any cut) and the last
// name as stored, without regard to case.
std::string duplicate_key(const std::string& whole_title, const char* author_last) {
    return lower(whole_title.c_str()) + '\x1F' + lower(author_last);
}

// The whole title of a stored book is its title, unless that was cut: then its comments begin with
// the whole one ("Title: <whole title>; ..."). True when it is `whole` (lower case).
bool stored_title_is(const BookRecord& stored, const std::string& whole) {
    const std::string title = lower(stored.title), comments = lower(stored.comments);
    const std::string head = "title: " + whole;
    if (comments.compare(0, head.size(), head) == 0 && (comments.size() == head.size() || comments[head.size()] == ';'))
        return true;
    // Comments cut inside the whole title (their last blanks dropped): as far as they go.
    if (comments.size() + 8 >= static_cast<size_t>(COMMENTS_SIZE - 1) && head.compare(0, comments.size(), comments) == 0)
        return true;
    // A title that was cut is not the whole of any other.
    const std::string kept = "title: " + title;
    const bool cut = comments.size() > kept.size() && comments.compare(0, kept.size(), kept) == 0;
    return !cut && title == whole;
}

// True when every field of the two books is the same text.
bool same_book(const BookRecord& a, const BookRecord& b) {
    for (int i = 0; i < BOOK_FIELDS; ++i)
        if (std::strncmp(Book_Field(&a, i), Book_Field(&b, i), static_cast<size_t>(Book_Field_Size(i))) != 0) return false;
    return true;
}

// True when a stored book has the whole title and the last name of `book`; for a title whose letters
// became "?" (`lossy`), only a stored book the same in every field.
bool stored_duplicate(RecordFile* file, const BookRecord& book, const std::string& whole_title, bool lossy,
                      int16_t& status) {
    static BookRecord other;
    const std::string whole = lower(whole_title.c_str()), last = lower(book.author_last);
    bool found = false;
    int16_t r = rf_find(file, KEY_TITLE, book.title, 'S', RF_FIND_EQUAL);
    while (r == RF_OK && std::strcmp(file->op_key, book.title) == 0) {
        Point_Fields_At(&other);
        r = rf_read(file, book_fields);
        if (r != RF_OK) break;
        if (lossy ? same_book(other, book) : lower(other.author_last) == last && stored_title_is(other, whole)) {
            found = true;
            break;
        }
        r = rf_step(file, KEY_TITLE, RF_NEXT);
    }
    status = (r == RF_OK || r == RF_NOT_FOUND || found) ? int16_t{RF_OK} : r;
    return found;
}

// The text the rows of `in` are read from: the whole file, or the stream's window of it.
const std::string& row_text(const ImportInput& in) { return in.stream ? in.stream->text() : in.text; }

// One physical line at `at` read as a row on its own (quotes as `quotes` says): its field count, or
// 0 when it is not one whole row on that line. `reached_end` is set when the read ran to the text's end.
size_t line_as_row(const ImportInput& in, size_t at, bool quotes, bool& reached_end) {
    CsvReader r = Csv_Open(row_text(in), in.delimiter);
    r.pos = at;
    r.quotes = quotes;
    std::vector<std::string> fields;
    long line = 0;
    const CsvResult got = Csv_Next_Row(r, fields, line);
    if (r.reached_end) reached_end = true;
    if (got != CSV_ROW || r.row_breaks > 0) return 0;
    return fields.size();
}

// True when the row text [from, to), which runs over line ends, is rather whole rows: its first line
// read with quotes as text is a row of the file's shape, and so is a line after it on its own. A
// quote opened by mistake has swallowed them.
bool swallows_rows(const ImportInput& in, size_t from, size_t to, bool& reached_end) {
    const std::string& text = row_text(in);
    if (line_as_row(in, from, false, reached_end) != in.plan.columns) return false;
    for (size_t i = from; i < to; ++i) {
        if (text[i] != '\n' && text[i] != '\r') continue;
        if (text[i] == '\r' && i + 1 < to && text[i + 1] == '\n') ++i;
        if (i + 1 < to && line_as_row(in, i + 1, true, reached_end) == in.plan.columns) return true;
    }
    return false;
}

bool blank_row(const std::vector<std::string>& fields) { return fields.size() == 1 && fields[0].empty(); }

// True when a title holds nothing but blanks: the Add and Modify boxes refuse such a book, and so
// does an import.
bool blank_title(const char* title) {
    for (const char* c = title; *c != '\0'; ++c)
        if (std::isspace(static_cast<unsigned char>(*c)) == 0) return false;
    return true;
}

// How far the import has come: the text read so far of all of it (from a stream, the file's size
// in bytes stands for the size of its text).
ImportProgress progress_at(const ImportInput& in, size_t pos, const ImportTally& tally) {
    if (!in.stream) return ImportProgress{tally.rows, tally.imported, pos, in.text.size()};
    const size_t done = in.stream->base() + pos;
    const auto file = static_cast<size_t>(in.stream->file_bytes());
    return ImportProgress{tally.rows, tally.imported, done, file > done ? file : done};
}

// Reads the next row, as Csv_Next_Row; from a stream, the window first drops what has been read and
// grows until the row (and anything `check` looks at past it) is whole. `check` is called after the
// row is read, with the row's start, and says whether it looked at the end of the text.
CsvResult next_row(const ImportInput& in, CsvReader& reader, std::vector<std::string>& fields, long& line,
                   const std::function<bool(size_t row_pos, long row_start)>& check = nullptr) {
    ImportStream* stream = in.stream.get();
    if (stream != nullptr) reader.pos -= stream->drop_before(reader.pos);
    for (;;) {
        const size_t row_pos = reader.pos;
        const long row_start = reader.line;
        reader.reached_end = false;
        const CsvResult got = Csv_Next_Row(reader, fields, line);
        const bool looked = got == CSV_ROW && check && check(row_pos, row_start);
        if (stream == nullptr || !(reader.reached_end || looked) || !stream->grow()) return got;
        reader.pos = row_pos;
        reader.line = row_start;
    }
}

// The data rows from the reader's place to the end, for the accounting of a stopped import.
long rows_left(const ImportInput& in, CsvReader& reader) {
    std::vector<std::string> fields;
    long line = 0, rows = 0;
    for (;;) {
        if (next_row(in, reader, fields, line) == CSV_END) break;
        if (!blank_row(fields)) ++rows;
    }
    return rows;
}

// Grows a stream's window until `whole` says it holds what is needed (or the file ends).
void grow_until(ImportStream* stream, const std::function<bool()>& whole) {
    while (stream != nullptr && !whole() && stream->grow()) {
    }
}

// Everything of Import_Open after the text is read: the JSON form or the header row and delimiter,
// and the plan.
bool plan_input(const ImportFormat& format, ImportInput& in, std::string& error, long& error_line) {
    error_line = 1;
    ImportStream* stream = in.stream.get();
    // Enough text to see what the file starts with.
    grow_until(stream, [&] {
        const std::string& t = stream->text();
        return t.find_first_not_of(" \t\r\n\f\v\xEF\xBB\xBF") != std::string::npos;
    });
    if (Json_Looks_Like_Array(row_text(in))) {
        // Our own JSON export, read whole, as the CSV of the same books: one row an object.
        if (stream != nullptr) {
            while (stream->grow()) {
            }
            in.text = stream->take_text();
            in.stream.reset();
            stream = nullptr;
        }
        std::vector<std::vector<std::string>> rows;
        if (!Json_To_Rows(in.text, in.header, rows, in.row_lines, error, error_line)) return false;
        in.json = true;
        in.text.clear();
        Csv_Append_Row(in.text, in.header);
        in.body = in.text.size();
        for (const auto& row : rows) Csv_Append_Row(in.text, row);
        in.delimiter = ',';
    } else {
        if (format.delimiter != 0) {
            in.delimiter = format.delimiter;
        } else {
            bool more = false;
            grow_until(stream, [&] {
                in.delimiter = Csv_Guess_Delimiter(stream->text(), &more);
                return !more;
            });
            if (stream == nullptr) in.delimiter = Csv_Guess_Delimiter(in.text);
        }
        CsvReader reader = Csv_Open(row_text(in), in.delimiter);
        long line = 0;
        if (next_row(in, reader, in.header, line) != CSV_ROW) {
            error = "no header row";
            return false;
        }
        in.body = reader.pos;
        in.body_line = reader.line;
    }
    bool planned;
    if (!format.map.empty()) {
        planned = Import_Plan_From_Map(format.map, in.header, in.plan, error);
    } else {
        BookSource source = format.source;
        if (!format.have_source && !Book_Source_Detect(in.header, source)) {
            error = "the header is none that import knows: " + Book_Source_Unknown(in.header);
            return false;
        }
        planned = Import_Plan_For(source, in.header, in.plan, error);
    }
    if (!planned) return false;
    const SourceQuoting quoting = Book_Source(in.plan.source).quoting;
    const bool never = quoting == QUOTING_NONE || (quoting == QUOTING_NONE_IF_TAB && in.delimiter == '\t');
    in.quotes = in.json || (format.quote == QUOTE_AUTO ? !never : format.quote == QUOTE_DOUBLE);
    error_line = 0;
    return true;
}

}  // namespace

bool Import_Open(const std::string& bytes, const ImportFormat& format, ImportInput& in, std::string& error,
                 long& error_line) {
    in = ImportInput{};
    error_line = 0;
    in.encoding = Import_Text_To_Utf8(bytes, format.encoding, in.text, in.text_warnings);
    return plan_input(format, in, error, error_line);
}

bool Import_Open_File(std::FILE* file, const ImportFormat& format, ImportInput& in, std::string& error,
                      long& error_line, int& read_errno) {
    in = ImportInput{};
    error_line = 0;
    read_errno = 0;
    in.stream = std::make_shared<ImportStream>();
    if (!in.stream->open(file, format.encoding)) {
        read_errno = in.stream->read_errno();
        return false;
    }
    in.encoding = in.stream->encoding();
    in.text_warnings = in.stream->take_warnings();
    return plan_input(format, in, error, error_line);
}

CsvReader Import_Rows(const ImportInput& in) {
    CsvReader reader = Csv_Open(row_text(in), in.delimiter);
    reader.pos = in.body;
    reader.line = in.body_line;
    reader.quotes = in.quotes;
    return reader;
}

std::vector<std::vector<std::string>> Import_Preview(const ImportInput& in, int count) {
    std::vector<std::vector<std::string>> rows;
    CsvReader reader = Import_Rows(in);
    std::vector<std::string> fields;
    long line = 0;
    while (static_cast<int>(rows.size()) < count) {
        const CsvResult r = Csv_Next_Row(reader, fields, line);
        if (r == CSV_END) break;
        if (blank_row(fields) || fields.size() != in.plan.columns) continue;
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
    for (const ImportTextWarning& w : in.text_warnings) problem(w.line, "warning: " + w.text);
    static BookRecord book;
    std::vector<std::string> fields;
    long line = 0;
    long csv_rows = 0;         // rows the reader gave, blank ones included (a JSON file's objects)
    // The books added since the last commit, and how many of them were cut or transliterated.
    struct Pending {
        long books = 0, truncated = 0, transliterated = 0;
    } pending;
    long batch_line = 0;       // the line of the batch's first book
    auto batch_start = std::chrono::steady_clock::now();
    // Whether the batch open has held its books, and its time, long enough to be committed.
    const auto batch_full = [&]() {
        if (pending.books < settings.batch) return false;
        if (settings.batch_seconds <= 0) return true;
        const std::chrono::duration<double> open = std::chrono::steady_clock::now() - batch_start;
        return open.count() >= settings.batch_seconds;
    };
    std::set<std::string> added;  // duplicate keys of this run's books
    const bool storing = file != nullptr && settings.store;
    const auto begin = [&]() { return settings.batches ? rf_begin_batch(file) : int16_t{RF_OK}; };
    bool batch_open = false;
    const auto count_pending = [&]() {
        tally.imported += pending.books;
        tally.truncated += pending.truncated;
        tally.transliterated += pending.transliterated;
        pending = Pending{};
    };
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
        count_pending();
        return true;
    };
    const auto stop = [&](int16_t status, const char* step, long at) {
        tally.failure = status;
        if (step != nullptr) tally.failed_step = step;
        tally.stopped_at = at;
    };
    bool stopped = false;
    // A quoted field that runs over line ends and leaves a row of the wrong shape, or holds lines
    // that look like rows, was no quoted field: a title that starts with a quote, in a file that
    // quotes nothing. Its first line is read again with quotes as text, and the lines after it
    // are rows of their own. So is a row of one line whose quotes joined fields, when without
    // them it has the file's shape.
    const auto mend_quotes = [&](size_t row_pos, long row_start) {
        bool looked = false;
        if (in.quotes && !in.json &&
            ((reader.row_breaks > 0 &&
              (fields.size() != in.plan.columns || swallows_rows(in, row_pos, reader.pos, looked))) ||
             (fields.size() != in.plan.columns && line_as_row(in, row_pos, false, looked) == in.plan.columns))) {
            reader.pos = row_pos;
            reader.line = row_start;
            reader.quotes = false;
            Csv_Next_Row(reader, fields, line);
            reader.quotes = in.quotes;
        }
        return looked || reader.reached_end;
    };
    for (;;) {
        if (next_row(in, reader, fields, line, mend_quotes) == CSV_END) break;
        const long at = in.json && csv_rows < static_cast<long>(in.row_lines.size()) ? in.row_lines[csv_rows] : line;
        ++csv_rows;
        if (blank_row(fields)) continue;
        ++tally.rows;
        if (fields.size() != in.plan.columns) {
            problem(at, "refused: " + std::to_string(fields.size()) + " fields, the header has " +
                            std::to_string(in.plan.columns));
            ++tally.refused;
        } else {
            const std::vector<std::string> mapped = Import_Row(in.plan, fields);
            const BookImportResult result = Book_From_Csv(mapped, settings.book, book);
            for (const std::string& w : result.warnings) problem(at, "warning: " + w);
            bool skip = false;
            if (result.refused) {
                problem(at, "refused: " + result.error);
                ++tally.refused;
                if (result.error.find("longer than") != std::string::npos) ++tally.refused_for_length;
                skip = true;
            } else if (blank_title(book.title)) {
                problem(at, "refused: Title is empty; every book needs one");
                ++tally.refused;
                skip = true;
            } else if (settings.skip_duplicates) {
                // A title of letters Windows-1252 cannot hold, stored as "?", is compared by the
                // source's own text within the import, and with a stored book only when that is the
                // same in every field: its "?" cannot tell one such title from another.
                const bool lossy = result.unmapped_title;
                const std::string key = lossy ? "\x01" + mapped[0] + '\x1F' + lower(book.author_last)
                                              : duplicate_key(result.whole[0], book.author_last);
                int16_t status = RF_OK;
                if (added.count(key) != 0 ||
                    (file != nullptr && stored_duplicate(file, book, result.whole[0], lossy, status))) {
                    ++tally.duplicates;
                    skip = true;
                } else if (status != RF_OK) {
                    stop(status, "look for duplicates in", at);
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
                            stop(begun, "begin a batch of", at);
                            stopped = true;
                            break;
                        }
                        batch_open = true;
                        batch_start = std::chrono::steady_clock::now();
                    }
                    if (pending.books == 0) batch_line = at;
                    Point_Fields_At(&book);
                    const int16_t stored = rf_add(file, book_fields);
                    Point_Fields_At(&current_book);
                    if (stored < 0) {
                        stop(stored, nullptr, at);
                        stopped = true;
                        break;
                    }
                }
                ++pending.books;
                if (result.truncated) ++pending.truncated;
                if (result.transliterated > 0) ++pending.transliterated;
                if (!storing) count_pending();
                if (batch_full() && !commit()) {
                    stopped = true;
                    break;
                }
            }
        }
        if (events.progress &&
            !events.progress(progress_at(in, reader.pos, tally))) {
            tally.cancelled = true;
            tally.stopped_at = in.json && csv_rows < static_cast<long>(in.row_lines.size()) ? in.row_lines[csv_rows]
                                                                                              : reader.line;
            stopped = true;
            break;
        }
    }
    Point_Fields_At(&current_book);
    // The books added before a failed add are committed all the same: each of them is whole.
    if (storing) commit();
    // The row that stopped the import was counted as read; those after it are counted here.
    if (stopped) tally.rows += rows_left(in, reader);
    tally.not_imported = tally.rows - tally.imported - tally.refused - tally.duplicates;
    return tally;
}
