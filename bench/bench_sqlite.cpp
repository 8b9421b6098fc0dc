// SQLite as a user would set it up for the same catalogue: one table of the eight text fields, an
// index on each of the seven keyed ones, every statement its own transaction (autocommit) and
// synchronous=FULL, with either the rollback journal (DELETE) or the write-ahead log (WAL).
#include <sqlite3.h>
#include <unistd.h>

#include <cstring>

#include "bench/bench_contender.h"

namespace {

// The order matters: the first KEYED_FIELDS names get an index, which leaves out comments, the
// last one.
const char* const field_names[] = {"title", "author_last", "author_first", "publisher",
                                   "subject", "pages", "location", "comments"};
constexpr int FIELDS = 8;
constexpr int KEYED_FIELDS = 7;

const char* const schema =
    "CREATE TABLE books(title TEXT, author_last TEXT, author_first TEXT, publisher TEXT,"
    " subject TEXT, pages TEXT, location TEXT, comments TEXT);";

// copy_row reads columns by number, so this order must match its arrays.
const char* const select_fields =
    "title, author_last, author_first, publisher, subject, pages, location, comments";

// The columns of the current row of `statement`, from column 0, into *book, cut to the field sizes.
void copy_row(sqlite3_stmt* statement, BookRecord* book)
{
    char* fields[FIELDS] = {book->title, book->author_last, book->author_first, book->publisher,
                            book->subject, book->pages, book->location, book->comments};
    const int sizes[FIELDS] = {TITLE_SIZE, AUTHOR_LAST_SIZE, AUTHOR_FIRST_SIZE, PUBLISHER_SIZE,
                               SUBJECT_SIZE, PAGES_SIZE, LOCATION_SIZE, COMMENTS_SIZE};
    for (int f = 0; f < FIELDS; ++f) {
        // The text is fetched before its length, so that sqlite3_column_bytes reports the size of
        // the text form just produced. A NULL column has length 0 and becomes an empty string.
        const unsigned char* text = sqlite3_column_text(statement, f);
        int length = sqlite3_column_bytes(statement, f);
        // One byte is held back for the terminator: in a field of 30 bytes, a text of 40 is cut to
        // 29 and the zero goes to index 29.
        if (length > sizes[f] - 1) length = sizes[f] - 1;
        if (text) std::memcpy(fields[f], text, static_cast<size_t>(length));
        fields[f][length] = '\0';
    }
}

// Runs each operation through a statement prepared once per connection and reused. create, open
// and open_count first close whatever was open, so an object holds one database at a time.
// Failures leave their message in `error` and return false or -1.
class SqliteContender : public Contender {
public:
    explicit SqliteContender(bool wal) : wal_(wal) {}
    ~SqliteContender() override { close(); }
    const char* name() const override { return wal_ ? "sqlite-wal" : "sqlite-delete"; }
    const char* extension() const override { return wal_ ? ".wal.sqlite" : ".delete.sqlite"; }
    // The rollback journal is left out of the imports and the check, which differ from WAL's little.
    bool supports(Phase phase) const override
    {
        return wal_ || (phase != PHASE_IMPORT && phase != PHASE_IMPORT_FULL && phase != PHASE_CHECK);
    }

    bool create(const std::string& path) override
    {
        close();
        remove_files(path);
        if (!open_database(path)) return false;
        // The journal mode is kept in the file: set once here, not paid again by every open.
        if (!exec(wal_ ? "PRAGMA journal_mode=WAL;" : "PRAGMA journal_mode=DELETE;")) return false;
        if (!exec(schema)) return false;
        for (int k = 0; k < KEYED_FIELDS; ++k) {
            // The title index serves the ordered reads and the lookups by title, and the
            // author_last index serves find_author. The others have to be kept up by every add and
            // delete, which is part of the cost being measured.
            std::string index = std::string("CREATE INDEX books_") + field_names[k] + " ON books(" +
                                field_names[k] + ");";
            if (!exec(index.c_str())) return false;
        }
        return prepare_all();
    }

    bool add(const BookRecord& book) override { return prepared() && insert(book); }

    long scan() override { return prepared() ? read_all(scan_, "scan") : -1; }

    long find_author(const char* author_last) override
    {
        if (!prepared()) return -1;
        // SQLITE_STATIC makes SQLite keep the pointer instead of a copy. The caller's string lasts
        // through read_all, and each call binds again before stepping.
        sqlite3_bind_text(find_, 1, author_last, -1, SQLITE_STATIC);
        return read_all(find_, "find");
    }

    // Returns the rows copied, fewer than asked for near the end of the catalogue. SQLite reaches
    // an OFFSET by stepping over the rows before it, so the cost grows with `ordinal`.
    long position(long ordinal, int rows, BookRecord* out) override
    {
        if (!prepared()) return -1;
        sqlite3_bind_int(position_, 1, rows);
        sqlite3_bind_int64(position_, 2, ordinal);
        long n = 0;
        int rc;
        // The step comes before the test of n, so after a full grid there is one more step, which
        // LIMIT turns into SQLITE_DONE.
        while ((rc = sqlite3_step(position_)) == SQLITE_ROW && n < rows)
            copy_row(position_, &out[n++]);
        sqlite3_reset(position_);
        return rc == SQLITE_DONE || rc == SQLITE_ROW ? n : fail_count("position");
    }

    bool update_location(const char* title, const char* location) override
    {
        if (!prepared()) return false;
        sqlite3_bind_text(update_, 1, location, -1, SQLITE_STATIC);
        sqlite3_bind_text(update_, 2, title, -1, SQLITE_STATIC);
        return finish(update_, "update");
    }

    bool remove(const char* title) override
    {
        if (!prepared()) return false;
        sqlite3_bind_text(delete_, 1, title, -1, SQLITE_STATIC);
        return finish(delete_, "delete");
    }

    bool build(const std::string& path, uint64_t seed, uint32_t count) override
    {
        // create leaves the tables, indexes and statements ready, so the loop can call insert
        // directly.
        if (!create(path)) return false;
        // One transaction: the build is preparation, not a timed phase.
        if (!exec("BEGIN;")) return false;
        BookRecord book;
        for (uint32_t i = 0; i < count; ++i) {
            make_book(seed, i, &book);
            if (!insert(book)) return false;
        }
        if (!exec("COMMIT;")) return false;
        // The catalogue is left closed, so each measurement, including one in another process,
        // opens it for itself.
        close();
        return true;
    }

    long open_count(const std::string& path) override
    {
        close();
        if (!open_database(path)) return -1;
        sqlite3_stmt* count = nullptr;
        // Only this statement is prepared here, which keeps the others out of the timed open.
        // SQLite stores no row count, so count(*) has to walk the entries and takes longer as the
        // catalogue grows.
        if (sqlite3_prepare_v2(db_, "SELECT count(*) FROM books;", -1, &count, nullptr) != SQLITE_OK)
            return fail_count("prepare count");
        long books = sqlite3_step(count) == SQLITE_ROW ? sqlite3_column_int64(count, 0) : -1;
        sqlite3_finalize(count);
        return books >= 0 ? books : fail_count("count");
    }

    bool open(const std::string& path) override
    {
        close();
        return open_database(path);
    }

    void close() override
    {
        // Statements go before the connection, since sqlite3_close refuses to close while any of
        // them remain. Finalizing a null pointer does nothing, and clearing the pointers makes a
        // second close harmless.
        for (sqlite3_stmt** s : {&insert_, &scan_, &find_, &position_, &update_, &delete_}) {
            sqlite3_finalize(*s);
            *s = nullptr;
        }
        if (db_) sqlite3_close(db_);
        db_ = nullptr;
    }

private:
    // Steps `statement` to its end, copying every row as a reader would; the rows read, or -1.
    long read_all(sqlite3_stmt* statement, const char* what)
    {
        long rows = 0;
        BookRecord book;
        int rc;
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
            copy_row(statement, &book);
            ++rows;
        }
        // The reset ends the read transaction, which would otherwise stay open, and readies the
        // statement for its next use.
        sqlite3_reset(statement);
        return rc == SQLITE_DONE ? rows : fail_count(what);
    }

    bool open_database(const std::string& path)
    {
        // With SQLITE_OPEN_CREATE a missing path opens as an empty database; open_count then fails
        // on its query, as there is no books table.
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
            SQLITE_OK)
            return fail("cannot open " + path);
        // Unlike WAL mode, this setting belongs to the connection and is not stored in the file,
        // so it has to be made at every open.
        return exec("PRAGMA synchronous=FULL;");
    }

    // A catalogue opened by open_count has its statements prepared on first use, outside the
    // timed open.
    bool prepared() { return insert_ != nullptr || prepare_all(); }

    bool prepare_all()
    {
        std::string scan = std::string("SELECT ") + select_fields + " FROM books ORDER BY title;";
        std::string find = std::string("SELECT ") + select_fields + " FROM books WHERE author_last = ?1;";
        std::string position =
            std::string("SELECT ") + select_fields + " FROM books ORDER BY title LIMIT ?1 OFFSET ?2;";
        // Among books of the same title, the first one in title order is the one added first.
        const char* update =
            "UPDATE books SET location = ?1 WHERE rowid ="
            " (SELECT rowid FROM books WHERE title = ?2 ORDER BY title, rowid LIMIT 1);";
        const char* remove =
            "DELETE FROM books WHERE rowid ="
            " (SELECT rowid FROM books WHERE title = ?1 ORDER BY title, rowid LIMIT 1);";
        return prepare("INSERT INTO books VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8);", &insert_) &&
               prepare(scan.c_str(), &scan_) && prepare(find.c_str(), &find_) &&
               prepare(position.c_str(), &position_) && prepare(update, &update_) &&
               prepare(remove, &delete_);
    }

    bool insert(const BookRecord& book)
    {
        const char* fields[FIELDS] = {book.title, book.author_last, book.author_first, book.publisher,
                                      book.subject, book.pages, book.location, book.comments};
        // SQLite numbers parameters from 1, hence f + 1. The pointers stay valid because finish
        // steps the statement and clears the bindings before insert returns.
        for (int f = 0; f < FIELDS; ++f)
            sqlite3_bind_text(insert_, f + 1, fields[f], -1, SQLITE_STATIC);
        return finish(insert_, "insert");
    }

    // Runs a statement that returns no rows. Outside an explicit transaction the step also
    // commits, so the wait for the disk falls within it. SQLITE_DONE is also the result when an
    // UPDATE or DELETE matched no row, so true means that the statement ran, not that a book
    // changed.
    bool finish(sqlite3_stmt* statement, const char* what)
    {
        int rc = sqlite3_step(statement);
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
        return rc == SQLITE_DONE || fail(std::string(what) + ": " + sqlite3_errmsg(db_));
    }

    bool prepare(const char* sql, sqlite3_stmt** statement)
    {
        return sqlite3_prepare_v2(db_, sql, -1, statement, nullptr) == SQLITE_OK ||
               fail(std::string("prepare: ") + sqlite3_errmsg(db_));
    }

    bool exec(const char* sql)
    {
        char* message = nullptr;
        if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
        // SQLite may leave the message null, hence the fallback text. A message it does set is
        // allocated by SQLite and must be released with sqlite3_free, which accepts null.
        error = std::string(sql) + ": " + (message ? message : "failed");
        sqlite3_free(message);
        return false;
    }

    static void remove_files(const std::string& path)
    {
        // The side files must go with the database, as a journal or log left from an old one could
        // be applied to a new file of the same name. Files that do not exist are simply passed
        // over.
        for (const char* suffix : {"", "-journal", "-wal", "-shm"})
            ::unlink((path + suffix).c_str());
    }

    bool fail(const std::string& what)
    {
        error = what;
        return false;
    }
    // The counterpart of fail for methods that return a count, where 0 is a valid answer and -1
    // marks the failure.
    long fail_count(const char* what)
    {
        error = std::string(what) + ": " + sqlite3_errmsg(db_);
        return -1;
    }

    // Fixed for the object's life: it decides the name, the file extension, the phases supported
    // and the journal mode that create sets.
    bool wal_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* insert_ = nullptr;
    sqlite3_stmt* scan_ = nullptr;
    sqlite3_stmt* find_ = nullptr;
    sqlite3_stmt* position_ = nullptr;
    sqlite3_stmt* update_ = nullptr;
    sqlite3_stmt* delete_ = nullptr;
};

}  // namespace

std::unique_ptr<Contender> make_sqlite_contender(bool wal) { return std::make_unique<SqliteContender>(wal); }
