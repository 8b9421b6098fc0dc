// shelflog_bench: the engine, SQLite and the raw disk side by side on the same catalogue work.
//
//   shelflog_bench [--quick] [--dir DIR] [--allow-tmpfs] [--books N] [--big N] [--runs R]
//                  [--only NAME]... [--keep]
//
// --big 0 leaves out the large catalogue (for profiling the other phases).
//
// Every contender keeps its catalogue in a file under DIR (default bench-work in the current
// directory), which must lie on a real disk: on tmpfs a sync costs nothing and the durable figures
// would mean nothing, so it is refused unless --allow-tmpfs is given. The last line of the output is
//   summary: add=<R>x raw, scan=<S>x sqlite-wal, position=<P>x sqlite-wal
// with the engine's ratios.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_contender.h"
#include "bench/bench_io.h"
#include "bench/bench_report.h"
#include "bench/bench_system.h"

namespace {

constexpr uint64_t BOOK_SEED = 19920301;
constexpr uint32_t DEFAULT_BOOKS = 2000;
constexpr uint32_t DEFAULT_BIG_BOOKS = 30000;
constexpr int DEFAULT_RUNS = 3;
constexpr uint32_t FINDS = 1000;
constexpr uint32_t UPDATES = 500;
constexpr uint32_t DELETES = 500;
constexpr int PAINTS = 20;
constexpr int GRID_ROWS = 33;
constexpr int SCANS = 10;          // a scan of 2,000 books is too short to time once
constexpr int OPEN_COUNTS = 3;
enum : uint64_t { STREAM_FIND = 1, STREAM_UPDATE, STREAM_DELETE };

struct Options {
    bool quick = false;
    bool allow_tmpfs = false;
    bool keep = false;
    std::string directory = "bench-work";
    uint32_t books = DEFAULT_BOOKS;
    uint32_t big_books = DEFAULT_BIG_BOOKS;
    int runs = DEFAULT_RUNS;
    std::vector<std::string> only;
};

void usage()
{
    std::fprintf(stderr,
                 "usage: shelflog_bench [--quick] [--dir DIR] [--allow-tmpfs] [--books N] [--big N]\n"
                 "                      [--runs R] [--only engine|sqlite-delete|sqlite-wal|raw]... [--keep]\n");
}

bool parse_number(const char* text, long low, long high, long* out)
{
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < low || value > high) return false;
    *out = value;
    return true;
}

bool parse_options(int argc, char** argv, Options* o)
{
    bool runs_given = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        bool has_value = i + 1 < argc;
        long n = 0;
        if (a == "--quick") o->quick = true;
        else if (a == "--allow-tmpfs") o->allow_tmpfs = true;
        else if (a == "--keep") o->keep = true;
        else if (a == "--dir" && has_value) o->directory = argv[++i];
        else if (a == "--only" && has_value) o->only.push_back(argv[++i]);
        else if (a == "--books" && has_value && parse_number(argv[++i], DELETES * 2, 60000, &n))
            o->books = static_cast<uint32_t>(n);
        else if (a == "--big" && has_value && parse_number(argv[++i], 0, 1000000, &n))
            o->big_books = static_cast<uint32_t>(n);
        else if (a == "--runs" && has_value && parse_number(argv[++i], 1, 100, &n)) {
            o->runs = static_cast<int>(n);
            runs_given = true;
        } else {
            std::fprintf(stderr, "shelflog_bench: bad argument %s\n", a.c_str());
            return false;
        }
    }
    if (o->quick && !runs_given) o->runs = 1;
    return true;
}

bool wanted(const Options& o, const char* name)
{
    if (o.only.empty()) return true;
    for (const std::string& n : o.only)
        if (n == name) return true;
    return false;
}

// The queries of the read and change phases, drawn once so that every contender gets the same ones.
struct Queries {
    std::vector<std::string> authors;         // FINDS author last names of existing books
    std::vector<std::string> update_titles;   // UPDATES titles of distinct books
    std::vector<std::string> moved_locations; // their new locations
    std::vector<std::string> delete_titles;   // DELETES titles of distinct books
};

Queries make_queries(uint32_t books)
{
    Queries q;
    BookRecord book;
    for (uint32_t n = 0; n < FINDS; ++n) {
        make_book(BOOK_SEED, pick_book(BOOK_SEED, STREAM_FIND, n, books), &book);
        q.authors.push_back(book.author_last);
    }
    std::vector<uint32_t> picks(UPDATES);
    pick_distinct_books(BOOK_SEED, STREAM_UPDATE, UPDATES, books, picks.data());
    char location[LOCATION_SIZE];
    for (uint32_t n = 0; n < UPDATES; ++n) {
        make_book(BOOK_SEED, picks[n], &book);
        q.update_titles.push_back(book.title);
        make_moved_location(n, location);
        q.moved_locations.push_back(location);
    }
    picks.resize(DELETES);
    pick_distinct_books(BOOK_SEED, STREAM_DELETE, DELETES, books, picks.data());
    for (uint32_t n = 0; n < DELETES; ++n) {
        make_book(BOOK_SEED, picks[n], &book);
        q.delete_titles.push_back(book.title);
    }
    return q;
}

bool fail(Contender& c, const char* phase)
{
    std::fprintf(stderr, "shelflog_bench: %s failed in %s: %s\n", c.name(), phase, c.error.c_str());
    return false;
}

// Times one phase. fn() does the work and returns the number of operations it did, or -1 when the
// contender failed. The rate goes to r; on the first run also the calls the phase made.
template <typename F>
bool measure(Contender& c, Phase phase, bool first_run, ContenderResults* r, F fn)
{
    if (first_run) c.start_counting();
    IoCounts before = io_counts();
    double start = now_seconds();
    long operations = fn();
    double seconds = now_seconds() - start;
    if (operations < 0) return fail(c, phase_name(phase));
    r->rate[phase].push_back(operations / seconds);
    if (first_run) {
        r->calls[phase] = io_difference(io_counts(), before);
        r->operations[phase] = operations;
        r->detail[phase] = c.counted(operations);
    }
    return true;
}

// One run of the small-catalogue phases for one contender, results appended to *r.
bool run_small(Contender& c, const Options& o, const Queries& q, const std::string& path, bool first_run,
               ContenderResults* r, Checks* checks)
{
    if (!c.create(path)) return fail(c, "create");
    BookRecord book;
    if (!measure(c, PHASE_ADD, first_run, r, [&]() -> long {
            for (uint32_t i = 0; i < o.books; ++i) {
                make_book(BOOK_SEED, i, &book);
                if (!c.add(book)) return -1;
            }
            return o.books;
        }))
        return false;

    if (c.supports(PHASE_SCAN)) {
        long read = 0;
        if (!measure(c, PHASE_SCAN, first_run, r, [&]() -> long {
                for (int s = 0; s < SCANS; ++s) {
                    long n = c.scan();
                    if (n < 0) return -1;
                    read += n;
                }
                return read;
            }))
            return false;
        checks->note(c.name(), "books read by a scan after the adds", read / SCANS);
    }

    if (c.supports(PHASE_FIND)) {
        long matches = 0;
        if (!measure(c, PHASE_FIND, first_run, r, [&]() -> long {
                for (const std::string& a : q.authors) {
                    long n = c.find_author(a.c_str());
                    if (n < 0) return -1;
                    matches += n;
                }
                return FINDS;
            }))
            return false;
        checks->note(c.name(), "books matched by the author finds", matches);
    }

    if (c.supports(PHASE_POSITION)) {
        BookRecord rows[GRID_ROWS];
        long read = 0;
        if (!measure(c, PHASE_POSITION, first_run, r, [&]() -> long {
                for (int p = 0; p < PAINTS; ++p) {
                    long n = c.position(o.books / 2, GRID_ROWS, rows);
                    if (n < 0) return -1;
                    read += n;
                }
                return PAINTS;
            }))
            return false;
        checks->note(c.name(), "rows read by the paints", read);
        checks->note_text(c.name(), "title of the first row painted", rows[0].title);
        checks->note_text(c.name(), "title of the last row painted", rows[GRID_ROWS - 1].title);
    }

    if (c.supports(PHASE_UPDATE) &&
        !measure(c, PHASE_UPDATE, first_run, r, [&]() -> long {
            for (uint32_t n = 0; n < UPDATES; ++n)
                if (!c.update_location(q.update_titles[n].c_str(), q.moved_locations[n].c_str())) return -1;
            return UPDATES;
        }))
        return false;

    if (c.supports(PHASE_DELETE) &&
        !measure(c, PHASE_DELETE, first_run, r, [&]() -> long {
            for (const std::string& t : q.delete_titles)
                if (!c.remove(t.c_str())) return -1;
            return DELETES;
        }))
        return false;

    if (c.supports(PHASE_SCAN) && c.supports(PHASE_DELETE)) {
        long left = c.scan();
        if (left < 0) return fail(c, "scan after the deletes");
        checks->note(c.name(), "books left after the deletes", left);
    }
    if (c.supports(PHASE_FIND) && c.supports(PHASE_UPDATE)) {
        // After the location changes and the deletes every remaining book must still be found once.
        long matches = 0;
        for (const std::string& a : q.authors) {
            long n = c.find_author(a.c_str());
            if (n < 0) return fail(c, "find after the changes");
            matches += n;
        }
        checks->note(c.name(), "books matched by the author finds after the changes", matches);
    }
    c.close();
    return true;
}

bool run_big(Contender& c, const std::string& path, bool first_run, ContenderResults* r, Checks* checks)
{
    for (int k = 0; k < OPEN_COUNTS; ++k) {
        long books = 0;
        if (!measure(c, PHASE_OPEN_COUNT, first_run && k == 0, r, [&]() -> long {
                books = c.open_count(path);
                return books < 0 ? -1 : 1;
            }))
            return false;
        c.close();
        checks->note(c.name(), "books counted in the large catalogue", books);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    Options o;
    if (!parse_options(argc, argv, &o)) {
        usage();
        return 2;
    }
    ::mkdir(o.directory.c_str(), 0755);
    std::string fs_type;
    bool memory_only = false;
    if (!examine_directory(o.directory, &fs_type, &memory_only)) {
        std::fprintf(stderr, "shelflog_bench: cannot use the directory %s\n", o.directory.c_str());
        return 2;
    }
    if (memory_only && !o.allow_tmpfs) {
        std::fprintf(stderr,
                     "shelflog_bench: %s is on %s, where a sync costs nothing and the durable figures "
                     "would mean nothing; use a directory on a disk, or pass --allow-tmpfs\n",
                     o.directory.c_str(), fs_type.c_str());
        return 2;
    }

    // The engine first, so that its memory figures are not inflated by what SQLite left behind.
    std::vector<std::unique_ptr<Contender>> contenders;
    if (wanted(o, "engine")) contenders.push_back(make_engine_contender());
    if (wanted(o, "raw")) contenders.push_back(make_raw_contender());
    if (wanted(o, "sqlite-delete")) contenders.push_back(make_sqlite_contender(false));
    if (wanted(o, "sqlite-wal")) contenders.push_back(make_sqlite_contender(true));
    if (contenders.empty()) {
        std::fprintf(stderr, "shelflog_bench: no contender to run\n");
        return 2;
    }

    Queries q = make_queries(o.books);
    std::vector<ContenderResults> results(contenders.size());
    Checks checks;
    for (size_t k = 0; k < contenders.size(); ++k) results[k].name = contenders[k]->name();

    for (int run = 0; run < o.runs; ++run) {
        for (size_t k = 0; k < contenders.size(); ++k) {
            Contender& c = *contenders[k];
            std::string base = o.directory + "/" + c.name();
            bool first = run == 0;
            if (first) reset_peak_rss();
            if (!run_small(c, o, q, base + c.extension(), first, &results[k], &checks)) return 1;
            if (first) results[k].peak_small_kib = peak_rss_kib();
            if (!c.supports(PHASE_OPEN_COUNT) || o.big_books == 0) continue;
            std::string big = base + "-big" + c.extension();
            if (first) {
                reset_peak_rss();
                std::fprintf(stderr, "shelflog_bench: building the %u-book catalogue of %s\n", o.big_books,
                             c.name());
                if (!c.build(big, BOOK_SEED, o.big_books)) {
                    fail(c, "build");
                    return 1;
                }
            }
            if (!run_big(c, big, first, &results[k], &checks)) return 1;
            if (first) results[k].peak_big_kib = peak_rss_kib();
        }
    }
    if (!o.keep)
        for (auto& c : contenders)
            for (const char* suffix : {"", "-big"})
                for (const char* extra : {"", "-journal", "-wal", "-shm"})
                    ::unlink((o.directory + "/" + c->name() + suffix + c->extension() + extra).c_str());

    RunInfo info{o.books, o.big_books, o.runs, o.directory, fs_type, memory_only};
    print_report(info, results);
    bool agreed = checks.print_disagreements();
    print_summary(results);
    return agreed ? 0 : 3;
}
