// One way of keeping a catalogue, driven through the same catalogue work as every other. Each
// contender keeps one open catalogue at a time, in a file it creates under the run's directory.
#pragma once

#include <memory>
#include <string>

#include "bench/bench_books.h"

// The timed phases, in the order they run.
enum Phase : int {
    PHASE_ADD,         // add N books, each one durable before the next
    PHASE_SCAN,        // read every book in title order
    PHASE_FIND,        // exact finds by author last name, reading every match
    PHASE_POSITION,    // step to position N/2 in title order and read a screenful of rows
    PHASE_UPDATE,      // change the location (a keyed field) of one book found by title
    PHASE_DELETE,      // delete one book found by title
    PHASE_OPEN_COUNT,  // open the large catalogue and count its books in title order
    PHASE_POSITION_COLD,  // a new process opens the large catalogue (no position file), steps to N/2
    PHASE_FIRST_PAINT_COLD,  // the same, for the first screen (position 0)
    PHASE_IMPORT,         // a new catalogue of IMPORT_BOOKS books in one batch (one transaction)
    PHASE_IMPORT_FULL,    // a new catalogue filled to the engine's capacity in one batch
    PHASE_CHECK,          // a new process checks the full catalogue (shelfdb check, integrity_check)
    PHASE_COUNT
};

class Contender {
public:
    virtual ~Contender() = default;
    virtual const char* name() const = 0;
    virtual bool supports(Phase phase) const = 0;

    // A new, empty catalogue at `path` (anything there is replaced), left open.
    virtual bool create(const std::string& path) = 0;
    virtual bool add(const BookRecord& book) = 0;
    // Each of these returns the number of books read, or -1 on failure.
    virtual long scan() = 0;
    virtual long find_author(const char* author_last) = 0;
    virtual long position(long ordinal, int rows, BookRecord* out) = 0;
    // The first book (in title order) whose title is `title`.
    virtual bool update_location(const char* title, const char* location) = 0;
    virtual bool remove(const char* title) = 0;
    virtual void close() = 0;

    // Builds a catalogue of `count` books (untimed; as fast as the contender allows) and closes it.
    virtual bool build(const std::string& path, uint64_t seed, uint32_t count) = 0;
    // Opens the catalogue at `path` and counts its books; the catalogue stays open until close().
    virtual long open_count(const std::string& path) = 0;
    // Opens the catalogue at `path` without reading anything more; it stays open until close().
    virtual bool open(const std::string& path) { (void)path; return false; }

    // A contender that counts its own calls below its interface starts afresh here, and describes
    // what it counted, per operation, in counted(); the others count nothing.
    virtual void start_counting() {}
    virtual std::string counted(long operations) { (void)operations; return ""; }

    // The file name extension of the contender's catalogues.
    virtual const char* extension() const = 0;

    std::string error;  // what failed, after a false or -1
};

// raw: ten scattered 1 KiB writes and one fdatasync per change. raw-journal: the write pattern of
// the engine's commit, one sequential write of RAW_JOURNAL_FRAMES journal frames into a pre-zeroed
// region and one fdatasync, the least such a commit can cost on this disk.
std::unique_ptr<Contender> make_raw_contender();
std::unique_ptr<Contender> make_raw_journal_contender();
std::unique_ptr<Contender> make_sqlite_contender(bool wal);
std::unique_ptr<Contender> make_engine_contender();
