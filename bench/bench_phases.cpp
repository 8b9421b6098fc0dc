/*
 * Draws one fixed workload and runs it against a contender phase by phase, measuring time,
 * instructions and file-system calls. The timed slices pass through run_slice, which lets do_items
 * do the work and adds the measurements to a PhaseTally; finish_phase then turns the full tally
 * into one rate per run and hands what was read to the cross-checks. The slices of a phase share
 * one tally and must start with item 0. A negative count or a false from the contender ends the
 * phase with a message and false.
 */
#include "bench/bench_phases.h"

#include <cstdio>

#include "bench/bench_instructions.h"
#include "bench/bench_io.h"
#include "bench/bench_system.h"

namespace {

// Passed beside the one shared seed, so that each kind of pick is drawn under its own number.
enum : uint64_t { STREAM_FIND = 1, STREAM_UPDATE, STREAM_DELETE, STREAM_POSITION };

// Sums the matches of all the workload's authors, or gives -1 at the first failed find. An author
// drawn twice is searched and counted twice, which is the same for every contender.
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
    // The titles within one draw are distinct, but a book can be in both the update and the delete
    // list. With the deletes first, an update could look for a title already gone.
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

// Gives 0 for a phase that do_items has no case for; passing such a phase to run_phase still
// fails, because do_items answers -1 even for an empty range.
long phase_items(Phase phase, const Workload& w)
{
    switch (phase) {
    case PHASE_ADD: return w.books;
    case PHASE_SCAN: return SCANS;
    case PHASE_FIND: return FINDS;
    case PHASE_POSITION: return PAINTS;
    case PHASE_UPDATE: return UPDATES;
    case PHASE_DELETE: return DELETES;
    default: break;
    }
    return 0;
}

namespace {

// The work of items [from, to): the operations done, or -1 when the contender failed.
long do_items(Contender& c, Phase phase, const Workload& w, long from, long to, PhaseTally* t)
{
    long operations = 0;
    switch (phase) {
    case PHASE_ADD: {
        BookRecord book;
        for (long i = from; i < to; ++i, ++operations) {
            make_book(BOOK_SEED, static_cast<uint32_t>(i), &book);
            if (!c.add(book)) return -1;
        }
        break;
    }
    case PHASE_SCAN:
        // An operation here is a book read, not a scan: 10 scans of 2,000 books make 20,000
        // operations, so the rate comes out in books per second.
        for (long s = from; s < to; ++s) {
            long n = c.scan();
            if (n < 0) return -1;
            operations += n;
        }
        break;
    case PHASE_FIND:
        // The finds are the operations; the books they match go to books_read, which finish_phase
        // passes to the cross-checks.
        for (long i = from; i < to; ++i, ++operations) {
            long n = c.find_author(w.authors[static_cast<size_t>(i)].c_str());
            if (n < 0) return -1;
            t->books_read += n;
        }
        break;
    case PHASE_POSITION: {
        BookRecord rows[GRID_ROWS];
        for (long p = from; p < to; ++p, ++operations) {
            // A different place each paint, so that no position is paid once and then repeated.
            const long at = pick_book(BOOK_SEED, STREAM_POSITION, static_cast<uint32_t>(p), w.books - GRID_ROWS);
            long n = c.position(at, GRID_ROWS, rows);
            if (n < 0) return -1;
            t->books_read += n;
            t->first_row = rows[0].title;
            t->last_row = rows[GRID_ROWS - 1].title;
        }
        break;
    }
    case PHASE_UPDATE:
        for (long n = from; n < to; ++n, ++operations)
            if (!c.update_location(w.update_titles[static_cast<size_t>(n)].c_str(),
                                   w.moved_locations[static_cast<size_t>(n)].c_str()))
                return -1;
        break;
    case PHASE_DELETE:
        for (long n = from; n < to; ++n, ++operations)
            if (!c.remove(w.delete_titles[static_cast<size_t>(n)].c_str())) return -1;
        break;
    default:
        return -1;
    }
    return operations;
}

}  // namespace

bool run_slice(Contender& c, Phase phase, const Workload& w, long from, long to, PhaseTally* t)
{
    // Later slices leave the contender's own counts running, so that they cover the whole phase.
    if (from == 0) c.start_counting();
    // Differences are taken around each slice because other contenders may have run since the last
    // one. The clock is read innermost, so reading the other counters is not part of the timed
    // span.
    IoCounts before = io_counts();
    const uint64_t instructions = instructions_so_far();
    double start = now_seconds();
    long operations = do_items(c, phase, w, from, to, t);
    t->seconds += now_seconds() - start;
    t->instructions += instructions_so_far() - instructions;
    // The time and instructions are already added here but the operations are not, so a tally is
    // of no use after a failure.
    if (operations < 0) return report_failure(c, phase_name(phase));
    t->operations += operations;
    IoCounts calls = io_difference(io_counts(), before);
    t->calls = IoCounts{t->calls.writes + calls.writes, t->calls.reads + calls.reads,
                        t->calls.seeks + calls.seeks, t->calls.datasyncs + calls.datasyncs,
                        t->calls.syncs + calls.syncs};
    return true;
}

void finish_phase(Contender& c, Phase phase, const PhaseTally& t, bool first_run, ContenderResults* r,
                  Checks* checks)
{
    // One rate is appended per run, and the report takes the median: 20,000 operations in 0.5 s
    // give 40,000. A time of zero gives 0.0 instead of a division by zero.
    r->rate[phase].push_back(t.seconds > 0 ? t.operations / t.seconds : 0.0);
    // Without a counter nothing is appended, and the empty list makes the report print a dash.
    if (instructions_available() && t.operations > 0)
        r->instructions[phase].push_back(static_cast<double>(t.instructions) / static_cast<double>(t.operations));
    // Calls and operations are kept from the same run, since the report divides one by the other.
    if (first_run) {
        r->calls[phase] = t.calls;
        r->operations[phase] = t.operations;
        r->detail[phase] = c.counted(t.operations);
    }
    switch (phase) {
    case PHASE_SCAN:
        // Back from books over all scans to books per scan: 20,000 / 10 = 2,000.
        checks->note(c.name(), "books read by a scan after the adds", t.operations / SCANS);
        break;
    case PHASE_FIND:
        checks->note(c.name(), "books matched by the author finds", t.books_read);
        break;
    case PHASE_POSITION:
        checks->note(c.name(), "rows read by the paints", t.books_read);
        checks->note_text(c.name(), "title of the first row painted", t.first_row);
        checks->note_text(c.name(), "title of the last row painted", t.last_row);
        break;
    case PHASE_OPEN_COUNT:
        checks->note(c.name(), "books counted in the large catalogue", t.books_read);
        break;
    default:
        break;
    }
}

// Starts at item 0 with a fresh tally, so the contender's counts restart and nothing carries over
// from an earlier phase.
bool run_phase(Contender& c, Phase phase, const Workload& w, bool first_run, ContenderResults* r,
               Checks* checks)
{
    PhaseTally t;
    if (!run_slice(c, phase, w, 0, phase_items(phase, w), &t)) return false;
    finish_phase(c, phase, t, first_run, r, checks);
    return true;
}

bool check_after_changes(Contender& c, const Workload& w, Checks* checks)
{
    // Both phases must be supported: a contender that scans but cannot delete would still hold all
    // its books and show up as a false mismatch.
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

// Measures by itself instead of through run_slice, because the open is part of the work and there
// is no range of items. The single operation makes the rate opens per second: 0.25 s gives 4.
bool run_open_count(Contender& c, const std::string& path, bool first_run, ContenderResults* r,
                    Checks* checks)
{
    PhaseTally t;
    c.start_counting();
    IoCounts before = io_counts();
    const uint64_t instructions = instructions_so_far();
    double start = now_seconds();
    long books = c.open_count(path);
    t.seconds = now_seconds() - start;
    t.instructions = instructions_so_far() - instructions;
    t.calls = io_difference(io_counts(), before);
    if (books < 0) return report_failure(c, phase_name(PHASE_OPEN_COUNT));
    t.operations = 1;
    t.books_read = books;
    // Closed after the measurements are taken, so the cost of closing is in none of them.
    c.close();
    finish_phase(c, PHASE_OPEN_COUNT, t, first_run, r, checks);
    return true;
}
