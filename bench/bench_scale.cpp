/*
 * Times the same work by the engine and SQLite-WAL on catalogues of growing size, with a raw
 * contender joining in for the adds, and prints a block of rows per size. run_scale builds both
 * catalogues, lets the contenders take turns at the reads, measures memory in child processes and
 * then makes the changes. The helpers append their rates to a Figures, which print_row reduces to
 * medians. A helper that returns false ends the whole table, while a failed memory measurement
 * only leaves a dash.
 */
#include "bench/bench_scale.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "bench/bench_contender.h"
#include "bench/bench_phases.h"
#include "bench/bench_system.h"

namespace {

// The values index both column_titles and Figures::rate, so a new column goes before
// SCALE_COLUMNS, with its title at the same place in the array below.
enum ScaleColumn : int { SCALE_ADD, SCALE_UPDATE, SCALE_DELETE, SCALE_OPEN_COUNT, SCALE_COLD_PAINT,
                         SCALE_POSITION, SCALE_FIND, SCALE_SCAN, SCALE_COLUMNS };
const char* const column_titles[SCALE_COLUMNS] = {"add/s", "update/s", "delete/s", "open+count/s",
                                                  "cold paint/s", "paint/s", "find/s", "scan books/s"};
constexpr uint64_t STREAM_SCALE_POSITION = 12;
constexpr uint64_t STREAM_SCALE_UPDATE = 100;  // + the run: each run updates other books

// What one contender measured at one size: each run appends one value to a column it measures.
struct Figures {
    std::vector<double> rate[SCALE_COLUMNS];
    long peak_kib = 0;
};

// Takes a copy because sorting reorders it. Rates of 10, 40 and 20 give 20; with a fourth of 30,
// the middle two, 20 and 30, give 25. No values give 0, which the ratio row treats as nothing to
// divide by.
double median(std::vector<double> v)
{
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

// The builds, reads, changes, memory child and final removal each work the path out again here, so
// it must depend on nothing but these arguments. SQLite-WAL with 2,000 books gives
// scale-sqlite-wal-2000.wal.sqlite.
std::string scale_path(const std::string& directory, Contender& c, uint32_t books)
{
    return directory + "/scale-" + c.name() + "-" + std::to_string(books) + c.extension();
}

// Always returns false, so that a caller can report and give up in one return statement.
bool failed(Contender& c, const char* what)
{
    std::fprintf(stderr, "shelflog_bench: %s failed in the scale table (%s): %s\n", c.name(), what,
                 c.error.c_str());
    return false;
}

// One measurement of every read column on the catalogue at `path` (left closed).
bool measure_reads(Contender& c, const std::string& path, uint32_t books, Figures* f)
{
    std::vector<double> opens;
    for (int n = 0; n < SCALE_OPENS; ++n) {
        const double start = now_seconds();
        const long counted = c.open_count(path);
        const double seconds = now_seconds() - start;
        // A wrong count fails as well as -1, since the rate of opening an incomplete catalogue
        // would mean nothing.
        if (counted != static_cast<long>(books)) return failed(c, "open + count");
        opens.push_back(1.0 / seconds);
        // The last open is kept, because the paints, finds and scan below work on the catalogue it
        // leaves open.
        if (n + 1 < SCALE_OPENS) c.close();
    }
    f->rate[SCALE_OPEN_COUNT].push_back(median(opens));

    // Paints at spread places: the first pays for whatever the open left to do (the position file
    // was removed before it), the others show what a position costs once the catalogue is open.
    BookRecord rows[GRID_ROWS];
    double start = now_seconds();
    for (int p = 0; p < SCALE_PAINTS; ++p) {
        // GRID_ROWS is taken off the range so that a full grid can follow each place, as a short
        // one counts as a failure; books must therefore be larger than GRID_ROWS.
        const long at = pick_book(BOOK_SEED, STREAM_SCALE_POSITION, static_cast<uint32_t>(p), books - GRID_ROWS);
        if (c.position(at, GRID_ROWS, rows) != GRID_ROWS) return failed(c, "position");
    }
    f->rate[SCALE_POSITION].push_back(SCALE_PAINTS / (now_seconds() - start));

    std::vector<std::string> authors;
    BookRecord book;
    // The authors come from books made with the seed the catalogue was built with, so each must be
    // found at least once and a result of 0 is a failure. Collecting them first keeps make_book
    // out of the timing.
    for (uint32_t n = 0; n < SCALE_FINDS; ++n) {
        make_book(BOOK_SEED, pick_book(BOOK_SEED, STREAM_SCALE_FIND, n, books), &book);
        authors.push_back(book.author_last);
    }
    start = now_seconds();
    for (const std::string& a : authors)
        if (c.find_author(a.c_str()) <= 0) return failed(c, "find");
    f->rate[SCALE_FIND].push_back(SCALE_FINDS / (now_seconds() - start));

    start = now_seconds();
    if (c.scan() != static_cast<long>(books)) return failed(c, "scan");
    // This rate counts books, not scans: 10,000 books read in half a second are 20,000 per second.
    f->rate[SCALE_SCAN].push_back(books / (now_seconds() - start));
    c.close();
    return true;
}

// Run `run`'s durable changes, each timed on its own: SCALE_ADDS adds of books the catalogue does not
// hold yet, as many updates of a keyed field (the location) of books it held, then the added books
// deleted again, so that every run finds the catalogue at its size.
bool measure_changes(Contender& c, const std::string& path, uint32_t books, int run, Figures* f)
{
    if (c.open_count(path) < 0) return failed(c, "open before the changes");
    // Books are numbered from 0, so those from `books` on are new. With 2,000 books and 200 adds,
    // run 0 adds 2000 to 2199 and run 1 adds 2200 to 2399.
    const uint32_t first_new = books + static_cast<uint32_t>(run) * SCALE_ADDS;
    BookRecord book;
    std::vector<std::string> added;
    double start = now_seconds();
    for (uint32_t i = 0; i < SCALE_ADDS; ++i) {
        make_book(BOOK_SEED, first_new + i, &book);
        if (!c.add(book)) return failed(c, "add");
        // Kept for the deletes below, which go by title.
        added.push_back(book.title);
    }
    f->rate[SCALE_ADD].push_back(SCALE_ADDS / (now_seconds() - start));

    std::vector<uint32_t> picks(SCALE_ADDS);
    pick_distinct_books(BOOK_SEED, STREAM_SCALE_UPDATE + static_cast<uint64_t>(run), SCALE_ADDS, books,
                        picks.data());
    std::vector<std::string> titles, locations;
    char location[LOCATION_SIZE];
    for (uint32_t i = 0; i < SCALE_ADDS; ++i) {
        make_book(BOOK_SEED, picks[i], &book);
        titles.push_back(book.title);
        make_moved_location(first_new + i, location);
        locations.push_back(location);
    }
    // Titles and locations are ready by now, so only the update calls are timed.
    start = now_seconds();
    for (uint32_t i = 0; i < SCALE_ADDS; ++i)
        if (!c.update_location(titles[i].c_str(), locations[i].c_str())) return failed(c, "update");
    f->rate[SCALE_UPDATE].push_back(SCALE_ADDS / (now_seconds() - start));

    start = now_seconds();
    for (const std::string& title : added)
        if (!c.remove(title.c_str())) return failed(c, "delete");
    f->rate[SCALE_DELETE].push_back(SCALE_ADDS / (now_seconds() - start));
    c.close();
    return true;
}

// Each run starts from a new file and adds the same books, 0 to 199. The file is removed at the
// end as well, because run_scale clears only the catalogues of the two readers.
bool measure_raw_adds(Contender& raw, const std::string& path, Figures* f)
{
    remove_catalogue(path);
    if (!raw.create(path)) return failed(raw, "create");
    BookRecord book;
    const double start = now_seconds();
    for (uint32_t i = 0; i < SCALE_ADDS; ++i) {
        make_book(BOOK_SEED, i, &book);
        if (!raw.add(book)) return failed(raw, "add");
    }
    f->rate[SCALE_ADD].push_back(SCALE_ADDS / (now_seconds() - start));
    raw.close();
    remove_catalogue(path);
    return true;
}

// Runs this program again as --scale-memory-of NAME and reads the peak it prints.
long measure_memory(const char* name, const std::string& path, uint32_t books)
{
    // Peak memory is kept per process, and this one has already built and read catalogues, so a
    // fresh process is needed. A child that fails, or whose output does not start with the
    // expected word and number, gives 0.
    ChildRun run;
    if (!run_child(own_program(), {"--scale-memory-of", name, "--scale-path", path, "--scale-books",
                                   std::to_string(books)},
                   &run))
        return 0;
    long kib = 0;
    return std::sscanf(run.output.c_str(), "memory %ld", &kib) == 1 ? kib : 0;
}

// The first screen in a new process that opens the catalogue without its position file.
bool measure_cold_paint(Contender& c, const std::string& path, uint32_t books, Figures* f)
{
    // A fresh ContenderResults for each call means that its last rate is the one this call added;
    // whatever is noted in `unused` is dropped.
    ContenderResults scratch;
    Checks unused;
    if (!run_cold_position(c, PHASE_FIRST_PAINT_COLD, path, books, true, &scratch, &unused)) return false;
    f->rate[SCALE_COLD_PAINT].push_back(scratch.rate[PHASE_FIRST_PAINT_COLD].back());
    return true;
}

// `reads` is false for the raw contender, whose row shows adds only. The ratio row matches the
// 13-character cells by printing 12 characters and an x.
void print_row(const char* books, const char* name, const Figures& f, bool reads)
{
    std::printf("%-8s %-12s", books, name);
    for (int k = 0; k < SCALE_COLUMNS; ++k) {
        if (!reads && k != SCALE_ADD) std::printf(" %13s", "-");
        else if (f.rate[k].empty()) std::printf(" %13s", "-");
        else std::printf(" %13.1f", median(f.rate[k]));
    }
    if (f.peak_kib > 0) std::printf(" %10ld", f.peak_kib);
    else std::printf(" %10s", "-");
    std::printf("\n");
}

}  // namespace

bool run_scale(const std::string& directory, uint32_t largest, int runs, bool keep)
{
    std::unique_ptr<Contender> engine = make_engine_contender();
    std::unique_ptr<Contender> wal = make_sqlite_contender(true);
    std::unique_ptr<Contender> raw = make_raw_contender();
    // Index 0 is the engine and 1 is SQLite-WAL. The figures array uses the same indexes, and the
    // ratio row relies on them.
    Contender* readers[] = {engine.get(), wal.get()};
    std::vector<uint32_t> sizes;
    for (uint32_t n : SCALE_SIZES)
        if (n <= largest) sizes.push_back(n);

    std::printf("\nscale: the same work on catalogues of each size (median of %d run%s taking turns; %u durable "
                "adds, then %u updates of a keyed field,\nthen the added books deleted again; paint: %d at spread "
                "places, the position file removed before each run;\ncold paint: a new process opens the catalogue "
                "without its position file and reads the first screen; %u* = the engine's file all but full)\n",
                runs, runs == 1 ? "" : "s", SCALE_ADDS, SCALE_ADDS, SCALE_PAINTS, CAPACITY_BOOKS);
    std::printf("%-8s %-12s", "books", "contender");
    for (const char* t : column_titles) std::printf(" %13s", t);
    std::printf(" %10s\n", "peak KiB");
    std::fflush(stdout);

    for (uint32_t books : sizes) {
        Figures figures[2], raw_figures;
        for (int k = 0; k < 2; ++k) {
            Contender& c = *readers[k];
            const std::string path = scale_path(directory, c, books);
            std::fprintf(stderr, "shelflog_bench: building the %u-book scale catalogue of %s\n", books, c.name());
            remove_catalogue(path);
            if (!c.build(path, BOOK_SEED, books)) return failed(c, "build");
        }
        for (int run = 0; run < runs; ++run)
            for (int k = 0; k < 2; ++k) {
                // The order alternates, engine first in run 0 and SQLite first in run 1, so that
                // neither always gains or loses by its place.
                const int who = (k + run) % 2;
                Contender& c = *readers[who];
                if (!measure_cold_paint(c, scale_path(directory, c, books), books, &figures[who])) return false;
                remove_position_file(scale_path(directory, c, books));
                if (!measure_reads(c, scale_path(directory, c, books), books, &figures[who])) return false;
            }
        for (int k = 0; k < 2; ++k) {
            Contender& c = *readers[k];
            figures[k].peak_kib = measure_memory(c.name(), scale_path(directory, c, books), books);
        }
        // The changes come after every read, since they change the catalogues.
        for (int run = 0; run < runs; ++run)
            for (int k = 0; k < 3; ++k) {
                // Three take turns here: 0, 1, 2 in run 0, then 1, 2, 0 in run 1, where 2 is the
                // raw contender.
                const int who = (k + run) % 3;
                if (who == 2) {
                    if (!measure_raw_adds(*raw, directory + "/scale-raw" + raw->extension(), &raw_figures))
                        return false;
                } else if (!measure_changes(*readers[who], scale_path(directory, *readers[who], books), books,
                                            run, &figures[who]))
                    return false;
            }

        const std::string label = std::to_string(books) + (books == CAPACITY_BOOKS ? "*" : "");
        print_row(label.c_str(), engine->name(), figures[0], true);
        print_row("", wal->name(), figures[1], true);
        print_row("", raw->name(), raw_figures, false);
        std::printf("%-8s %-12s", "", "engine/wal");
        for (int k = 0; k < SCALE_COLUMNS; ++k) {
            // Above 1 the engine is faster: 300 against 150 prints 2.00x. An empty or zero SQLite
            // column prints a dash instead of dividing by zero.
            const double w = median(figures[1].rate[k]);
            if (w > 0) std::printf(" %12.2fx", median(figures[0].rate[k]) / w);
            else std::printf(" %13s", "-");
        }
        std::printf("\n");
        std::fflush(stdout);
        if (!keep)
            for (Contender* c : readers) remove_catalogue(scale_path(directory, *c, books));
    }
    return true;
}

int measure_scale_memory(const std::string& name, const std::string& path, uint32_t books)
{
    std::unique_ptr<Contender> c = name == "engine" ? make_engine_contender() : make_sqlite_contender(true);
    // Resetting the peak first leaves out what starting the process took. The reads are the same
    // ones the table times, but their rates are thrown away.
    reset_peak_rss();
    Figures scratch;
    if (!measure_reads(*c, path, books, &scratch)) return 1;
    std::printf("memory %ld\n", peak_rss_kib());
    return 0;
}
