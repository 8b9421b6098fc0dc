// The engine as the catalogue drives it: rf_* with book_fields, one file opened exclusively, each
// change durable when its call returns. Positions and counts are reached the way the grid reaches
// them, with rf_position and rf_count.
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "bench/bench_contender.h"
#include "books/book_record.h"
#include "engine/rf.h"
#include "platform/dos/dos.h"

namespace {

// Every call goes through the shared table book_fields, which points at whichever BookRecord was
// last given to Point_Fields_At. Each method that reads or writes a book therefore points the
// table first and relies on nothing left by the method before it. Engine statuses are turned into
// the interface's false or -1 by fail() and fail_count(), which also fill in error.
class EngineContender : public Contender {
public:
    // The table has to exist before a method can point it at a record.
    EngineContender() { Build_Field_Table(); }
    ~EngineContender() override { close(); }
    const char* name() const override { return "engine"; }
    const char* extension() const override { return ".db"; }
    bool supports(Phase) const override { return true; }

    bool create(const std::string& path) override
    {
        // Releases the previous catalogue before file_ and work_ are used again. The result of the
        // unlink is ignored because having no old file is the usual case.
        close();
        ::unlink(path.c_str());
        int16_t s = rf_create(&file_, path.c_str(), work_, sizeof work_);
        if (s != RF_OK) return fail("rf_create", s);
        open_ = true;
        return true;
    }

    bool add(const BookRecord& book) override
    {
        // The caller's book is const, so the table is pointed at a copy owned by the contender.
        book_ = book;
        Point_Fields_At(&book_);
        int16_t s = rf_add(&file_, book_fields);
        return s == RF_OK || fail("rf_add", s);
    }

    long scan() override
    {
        Point_Fields_At(&book_);
        long books = 0;
        // The loop has no condition of its own: the status of the first or next step is judged in
        // the body, and the only ways out are the returns. When the first step already finds
        // nothing, the count is 0.
        for (int16_t s = rf_step(&file_, KEY_TITLE, RF_FIRST);; s = rf_step(&file_, KEY_TITLE, RF_NEXT)) {
            if (s == RF_NOT_FOUND) return books;  // the end of the title key
            if (s != RF_OK) return fail_count("rf_step", s);
            if ((s = rf_read(&file_, book_fields)) != RF_OK) return fail_count("rf_read", s);
            ++books;
        }
    }

    long find_author(const char* author_last) override
    {
        Point_Fields_At(&book_);
        long books = 0;
        // The find's status goes through the same tests as each later step, so an author without
        // books gives 0 and not a failure.
        int16_t s = rf_find(&file_, KEY_AUTHOR_LAST, author_last, 'S', RF_FIND_EQUAL);
        for (;; s = rf_step(&file_, KEY_AUTHOR_LAST, RF_NEXT)) {
            if (s == RF_NOT_FOUND) return books;
            if (s != RF_OK) return fail_count("rf_find/rf_step", s);
            if ((s = rf_read(&file_, book_fields)) != RF_OK) return fail_count("rf_read", s);
            // The step follows the key beyond the last match, so the end of a name shows only once
            // the next book has been read. Three books by "Smith" followed by one by "Snow" cost
            // four reads and return 3.
            if (std::strcmp(book_.author_last, author_last) != 0) return books;  // past the name
            ++books;
        }
    }

    long position(long ordinal, int rows, BookRecord* out) override
    {
        int16_t s = rf_position(&file_, KEY_TITLE, static_cast<int32_t>(ordinal));
        if (s != RF_OK) return fail_count("rf_position", s);
        long read = 0;
        while (read < rows) {
            // Each row is read straight into the caller's array, without passing through book_.
            // The table still points into that array afterwards.
            Point_Fields_At(&out[read]);
            if ((s = rf_read(&file_, book_fields)) != RF_OK) return fail_count("rf_read", s);
            ++read;
            s = rf_step(&file_, KEY_TITLE, RF_NEXT);
            // Running out of books is a short screen, not an error: from ordinal 8 of 10 books, a
            // request for 24 rows returns 2.
            if (s == RF_NOT_FOUND) break;
            if (s != RF_OK) return fail_count("rf_step", s);
        }
        return read;
    }

    bool update_location(const char* title, const char* location) override
    {
        // Loads the whole book first, because rf_update is given all the fields and only the
        // location is to change.
        if (!read_title(title)) return false;
        std::snprintf(book_.location, sizeof book_.location, "%s", location);
        int16_t s = rf_update(&file_, book_fields);
        return s == RF_OK || fail("rf_update", s);
    }

    bool remove(const char* title) override
    {
        // Makes the book current and fills the fields that rf_delete is given. A title that is not
        // found fails here, before anything is changed.
        if (!read_title(title)) return false;
        int16_t s = rf_delete(&file_, book_fields);
        return s == RF_OK || fail("rf_delete", s);
    }

    void close() override
    {
        // The flag makes repeated calls harmless, which create(), open(), open_count() and the
        // destructor depend on.
        if (open_) rf_close(&file_);
        open_ = false;
    }

    // After a failure partway the file is still marked open, and the next close() or the
    // destructor releases it.
    bool build(const std::string& path, uint64_t seed, uint32_t count) override
    {
        if (!create(path)) return false;
        // One batch: the build is preparation, not a timed phase.
        int16_t s = rf_begin_batch(&file_);
        if (s != RF_OK) return fail("rf_begin_batch", s);
        BookRecord book;
        for (uint32_t i = 0; i < count; ++i) {
            make_book(seed, i, &book);
            if (!add(book)) return false;
        }
        s = rf_end_batch(&file_);
        if (s != RF_OK) return fail("rf_end_batch", s);
        // Called directly because close() drops the status, and a failed close must fail the
        // build. The flag is cleared either way, so the file is not closed twice.
        s = rf_close(&file_);
        open_ = false;
        return s == RF_OK || fail("rf_close", s);
    }

    long open_count(const std::string& path) override
    {
        close();
        int16_t s = rf_open(&file_, path.c_str(), work_, sizeof work_);
        if (s != RF_OK) return fail_count("rf_open", s);
        open_ = true;
        // What the shell's Count_Records does: count the title key.
        int32_t books = 0;
        s = rf_count(&file_, KEY_TITLE, &books);
        return s == RF_OK ? books : fail_count("rf_count", s);
    }

    // Reads no book, so in a cold position the reading is left to position().
    bool open(const std::string& path) override
    {
        close();
        int16_t s = rf_open(&file_, path.c_str(), work_, sizeof work_);
        if (s != RF_OK) return fail("rf_open", s);
        open_ = true;
        return true;
    }

    // The DOS layer counts every call by kind; clearing its (unarmed) fault plan restarts the counts.
    void start_counting() override { dos_fault_clear(); }
    std::string counted(long operations) override
    {
        // Turns totals into averages: 2,000 writes over 1,000 operations print as 2.00. Zero
        // operations divide by 1.
        double n = operations > 0 ? static_cast<double>(operations) : 1.0;
        char text[200];
        std::snprintf(text, sizeof text,
                      "%.2f writes, %.2f data syncs (fdatasync), %.2f full syncs (fsync), %.2f reads, %.2f seeks",
                      dos_call_count(DOS_CALL_WRITE) / n, dos_call_count(DOS_CALL_SYNC_DATA) / n,
                      dos_call_count(DOS_CALL_SYNC_ALL) / n, dos_call_count(DOS_CALL_READ) / n,
                      dos_call_count(DOS_CALL_SEEK) / n);
        return text;
    }

private:
    // Positions on the first book of this title and reads it into book_, with the table pointing there.
    bool read_title(const char* title)
    {
        // Needed because position() may have left the table pointing into a caller's array.
        Point_Fields_At(&book_);
        int16_t s = rf_find(&file_, KEY_TITLE, title, 'S', RF_FIND_EQUAL);
        if (s != RF_OK) return fail("rf_find", s);
        s = rf_read(&file_, book_fields);
        return s == RF_OK || fail("rf_read", s);
    }

    // Returns false so that "s == RF_OK || fail(...)" gives the method's result and records the
    // error in one expression.
    bool fail(const char* what, int16_t status)
    {
        error = std::string(what) + " returned " + std::to_string(status) + " (" + rf_status_name(status) + ")";
        return false;
    }
    // The same for methods that return a count, where 0 is a valid answer and only -1 means
    // failure.
    long fail_count(const char* what, int16_t status)
    {
        fail(what, status);
        return -1;
    }

    RecordFile file_{};
    // Handed to rf_create and rf_open alike. There is one buffer, hence one open catalogue at a
    // time.
    char work_[BOOK_WORK_BUFFER_SIZE];
    BookRecord book_{};
    // True from a successful create or open until the file is closed.
    bool open_ = false;
};

}  // namespace

// Takes the place of the definition in bench_engine_missing.cpp; a build links one of the two.
std::unique_ptr<Contender> make_engine_contender() { return std::make_unique<EngineContender>(); }
