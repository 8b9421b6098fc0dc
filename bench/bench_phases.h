// The catalogue work every contender does, phase by phase, on the same generated books.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bench/bench_contender.h"
#include "bench/bench_io.h"
#include "bench/bench_report.h"

constexpr uint64_t BOOK_SEED = 19920301;
constexpr uint32_t FINDS = 1000;
constexpr uint32_t UPDATES = 500;
constexpr uint32_t DELETES = 500;
constexpr int PAINTS = 20;
constexpr int GRID_ROWS = 33;
constexpr int SCANS = 10;          // a scan of 2,000 books is too short to time once
constexpr int OPEN_COUNTS = 3;

// The books and the queries of one benchmark, drawn once so that every contender gets the same.
struct Workload {
    uint32_t books;                            // added by the add phase: books 0 .. books-1
    std::vector<std::string> authors;          // FINDS author last names of added books
    std::vector<std::string> update_titles;    // UPDATES titles of distinct books
    std::vector<std::string> moved_locations;  // their new locations
    std::vector<std::string> delete_titles;    // DELETES titles of distinct books
};

Workload make_workload(uint32_t books);

// Prints why the contender failed in `what`; false.
bool report_failure(Contender& c, const char* what);

// Each timed phase is cut into slices, and the contenders take turns slice by slice, so that a
// disk that is busier for a moment (other programs syncing) weighs on all of them alike.
constexpr int SLICES = 10;

// What one contender did in one phase so far, summed over its slices.
struct PhaseTally {
    double seconds = 0;
    long operations = 0;   // books added or read, finds, paints, updates, deletes
    long books_read = 0;   // books the finds matched, rows the paints read, books counted
    IoCounts calls{};
    uint64_t instructions = 0;  // in user space, when the counter is available
    std::string first_row, last_row;  // titles of the last paint's first and last rows
};

// The number of items of the phase's work: books to add, scans, finds, paints, updates, deletes.
long phase_items(Phase phase, const Workload& w);

// Does items [from, to) of a phase (add to delete) on the contender's open catalogue, timed, and
// adds them to *t. The first slice of a phase restarts the contender's own call counts.
bool run_slice(Contender& c, Phase phase, const Workload& w, long from, long to, PhaseTally* t);

// The phase's rate from its tally, appended to r; on the first run also its calls per operation.
// What the phase read goes to the cross-checks.
void finish_phase(Contender& c, Phase phase, const PhaseTally& t, bool first_run, ContenderResults* r,
                  Checks* checks);

// The whole of a phase for one contender, in one slice.
bool run_phase(Contender& c, Phase phase, const Workload& w, bool first_run, ContenderResults* r,
               Checks* checks);

// After the changes: every remaining book is scanned and found again once.
bool check_after_changes(Contender& c, const Workload& w, Checks* checks);

// One timed open of the large catalogue with the count of its books; the catalogue is closed after.
bool run_open_count(Contender& c, const std::string& path, bool first_run, ContenderResults* r,
                    Checks* checks);
