// The catalogue work every contender does, phase by phase, on the same generated books.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bench/bench_contender.h"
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

// Runs one timed phase (add to delete) on the contender's open catalogue and appends its rate to r.
// On the first run it also keeps the file-system calls the phase made. What the phase read goes to
// the cross-checks.
bool run_phase(Contender& c, Phase phase, const Workload& w, bool first_run, ContenderResults* r,
               Checks* checks);

// After the changes: every remaining book is scanned and found again once.
bool check_after_changes(Contender& c, const Workload& w, Checks* checks);

// One timed open of the large catalogue with the count of its books; the catalogue is closed after.
bool run_open_count(Contender& c, const std::string& path, bool first_run, ContenderResults* r,
                    Checks* checks);
