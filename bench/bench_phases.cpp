#include "bench/bench_phases.h"

#include <cstdio>

#include "bench/bench_io.h"
#include "bench/bench_system.h"

namespace {

enum : uint64_t { STREAM_FIND = 1, STREAM_UPDATE, STREAM_DELETE };

// Times fn(), which does the phase's work and returns the operations it did, or -1 when the
// contender failed.
template <typename F>
bool measure(Contender& c, Phase phase, bool first_run, ContenderResults* r, F fn)
{
    if (first_run) c.start_counting();
    IoCounts before = io_counts();
    double start = now_seconds();
    long operations = fn();
    double seconds = now_seconds() - start;
    if (operations < 0) return report_failure(c, phase_name(phase));
    r->rate[phase].push_back(operations / seconds);
    if (first_run) {
        r->calls[phase] = io_difference(io_counts(), before);
        r->operations[phase] = operations;
        r->detail[phase] = c.counted(operations);
    }
    return true;
}

long find_all(Contender& c, const Workload& w)
{
    long matches = 0;
    for (const std::string& a : w.authors) {
        long n = c.find_author(a.c_str());
        if (n < 0) return -1;
        matches += n;
    }
    return matches;
}

}  // namespace

Workload make_workload(uint32_t books)
{
    Workload w;
    w.books = books;
    BookRecord book;
    for (uint32_t n = 0; n < FINDS; ++n) {
        make_book(BOOK_SEED, pick_book(BOOK_SEED, STREAM_FIND, n, books), &book);
        w.authors.push_back(book.author_last);
    }
    std::vector<uint32_t> picks(UPDATES);
    pick_distinct_books(BOOK_SEED, STREAM_UPDATE, UPDATES, books, picks.data());
    char location[LOCATION_SIZE];
    for (uint32_t n = 0; n < UPDATES; ++n) {
        make_book(BOOK_SEED, picks[n], &book);
        w.update_titles.push_back(book.title);
        make_moved_location(n, location);
        w.moved_locations.push_back(location);
    }
    picks.resize(DELETES);
    pick_distinct_books(BOOK_SEED, STREAM_DELETE, DELETES, books, picks.data());
    for (uint32_t n = 0; n < DELETES; ++n) {
        make_book(BOOK_SEED, picks[n], &book);
        w.delete_titles.push_back(book.title);
    }
    return w;
}

bool report_failure(Contender& c, const char* what)
{
    std::fprintf(stderr, "shelflog_bench: %s failed in %s: %s\n", c.name(), what, c.error.c_str());
    return false;
}

bool run_phase(Contender& c, Phase phase, const Workload& w, bool first_run, ContenderResults* r,
               Checks* checks)
{
    switch (phase) {
    case PHASE_ADD: {
        BookRecord book;
        return measure(c, phase, first_run, r, [&]() -> long {
            for (uint32_t i = 0; i < w.books; ++i) {
                make_book(BOOK_SEED, i, &book);
                if (!c.add(book)) return -1;
            }
            return w.books;
        });
    }
    case PHASE_SCAN: {
        long read = 0;
        if (!measure(c, phase, first_run, r, [&]() -> long {
                for (int s = 0; s < SCANS; ++s) {
                    long n = c.scan();
                    if (n < 0) return -1;
                    read += n;
                }
                return read;
            }))
            return false;
        checks->note(c.name(), "books read by a scan after the adds", read / SCANS);
        return true;
    }
    case PHASE_FIND: {
        long matches = 0;
        if (!measure(c, phase, first_run, r, [&]() -> long {
                matches = find_all(c, w);
                return matches < 0 ? -1 : FINDS;
            }))
            return false;
        checks->note(c.name(), "books matched by the author finds", matches);
        return true;
    }
    case PHASE_POSITION: {
        BookRecord rows[GRID_ROWS];
        long read = 0;
        if (!measure(c, phase, first_run, r, [&]() -> long {
                for (int p = 0; p < PAINTS; ++p) {
                    long n = c.position(w.books / 2, GRID_ROWS, rows);
                    if (n < 0) return -1;
                    read += n;
                }
                return PAINTS;
            }))
            return false;
        checks->note(c.name(), "rows read by the paints", read);
        checks->note_text(c.name(), "title of the first row painted", rows[0].title);
        checks->note_text(c.name(), "title of the last row painted", rows[GRID_ROWS - 1].title);
        return true;
    }
    case PHASE_UPDATE:
        return measure(c, phase, first_run, r, [&]() -> long {
            for (uint32_t n = 0; n < UPDATES; ++n)
                if (!c.update_location(w.update_titles[n].c_str(), w.moved_locations[n].c_str())) return -1;
            return UPDATES;
        });
    case PHASE_DELETE:
        return measure(c, phase, first_run, r, [&]() -> long {
            for (const std::string& t : w.delete_titles)
                if (!c.remove(t.c_str())) return -1;
            return DELETES;
        });
    case PHASE_OPEN_COUNT:
    case PHASE_COUNT:
        break;
    }
    return false;
}

bool check_after_changes(Contender& c, const Workload& w, Checks* checks)
{
    if (c.supports(PHASE_SCAN) && c.supports(PHASE_DELETE)) {
        long left = c.scan();
        if (left < 0) return report_failure(c, "the scan after the deletes");
        checks->note(c.name(), "books left after the deletes", left);
    }
    if (c.supports(PHASE_FIND) && c.supports(PHASE_UPDATE)) {
        long matches = find_all(c, w);
        if (matches < 0) return report_failure(c, "the finds after the changes");
        checks->note(c.name(), "books matched by the author finds after the changes", matches);
    }
    return true;
}

bool run_open_count(Contender& c, const std::string& path, bool first_run, ContenderResults* r,
                    Checks* checks)
{
    long books = 0;
    if (!measure(c, PHASE_OPEN_COUNT, first_run, r, [&]() -> long {
            books = c.open_count(path);
            return books < 0 ? -1 : 1;
        }))
        return false;
    c.close();
    checks->note(c.name(), "books counted in the large catalogue", books);
    return true;
}
