// The benchmark's results and how they are printed: the table of rates with their ratios, the calls
// per add, the peak memory, the cross-checks between contenders and the summary line.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench_contender.h"
#include "bench/bench_io.h"

struct ContenderResults {
    std::string name;
    std::vector<double> rate[PHASE_COUNT];  // operations per second, one per measurement
    std::vector<double> instructions[PHASE_COUNT];  // user-space instructions per operation, likewise
    IoCounts calls[PHASE_COUNT]{};          // calls made by each phase of the first run
    long operations[PHASE_COUNT]{};         // and the operations it did
    std::string detail[PHASE_COUNT];        // the contender's own count of its calls per operation
    long peak_small_kib = 0;                // peak RSS over the small-catalogue phases
    long peak_big_kib = 0;                  // peak RSS over building, opening and counting the large one
    std::vector<double> device_bytes[PHASE_COUNT];  // bytes written to the device, per import
    std::vector<double> check_peak_kib;     // the peak RSS of each check process
};

struct RunInfo {
    unsigned books;
    unsigned big_books;
    int runs;
    std::string directory;
    std::string fs_type;
    bool memory_only;
};

// What each contender saw (counts, titles), compared across contenders at the end: they all did the
// same work on the same books, so any difference is a fault in one of them.
class Checks {
public:
    void note(const std::string& contender, const std::string& what, long value);
    void note_text(const std::string& contender, const std::string& what, const std::string& value);
    // Prints every difference; true when there was none.
    bool print_disagreements() const;

private:
    std::vector<std::string> order_;
    std::map<std::string, std::vector<std::pair<std::string, std::string>>> seen_;
};

// "add, durable per book", ...
const char* phase_name(Phase phase);

void print_report(const RunInfo& info, const std::vector<ContenderResults>& results);

// The last line: the engine's ratio in each phase, each naming what it is compared with and, where
// the comparison is not like for like, how:
//   summary: add=<A>x raw-journal (its own write pattern's limit), add=<B>x sqlite-wal,
//            update=..., delete=..., scan=..., find=..., position-warm=..., position-cold=...x
//            sqlite-wal (new process, no position file), count=...x sqlite-wal (open+count, stored vs
//            counted), import-10k=...x sqlite-wal (one batch vs one transaction), import-full=...,
//            check=...x sqlite-wal (shelfdb check vs integrity_check)
void print_summary(const std::vector<ContenderResults>& results);
