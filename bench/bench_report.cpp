/*
 * Turns the collected results into the printed tables and the one-line summary, and checks that
 * the contenders read the same data. Medians over the runs give the rates, and ratios of those
 * medians compare contenders, which are looked up by name. A ratio of 0 stands for "nothing to
 * compare" all the way from the calculation to the printing, where it becomes a dash or "(not
 * run)". Checks gathers values under a description while the phases run and compares them only
 * when print_disagreements is called.
 */
#include "bench/bench_report.h"

#include <algorithm>
#include <cstdio>

#include "bench/bench_instructions.h"

namespace {

// Indexed by Phase, so the entries must stay in the order of the enum. An entry left out at the
// end would be a null pointer, not a compile error.
const char* const phase_labels[PHASE_COUNT] = {
    "add, durable per book", "title-order scan", "find by author last", "position warm, read 33",
    "update a keyed field", "delete", "open + count, large", "position cold, large", "first paint cold, large",
    "import 10k, one batch", "import to capacity", "check at capacity"};
// Runs parallel to phase_labels. Every unit is per second, so a higher rate is better in every
// phase and a ratio above 1 means faster.
const char* const phase_units[PHASE_COUNT] = {"books/s", "books/s", "finds/s", "paints/s", "updates/s",
                                              "deletes/s", "opens/s", "paints/s", "paints/s", "books/s", "books/s",
                                              "checks/s"};

// Takes a copy because sorting would otherwise reorder the caller's runs. An even count averages
// the middle two: 10, 20, 30, 40 gives 25. An empty list gives 0.
double median(std::vector<double> v)
{
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

// The pointer leads into the given vector, so it holds only while that vector is unchanged;
// print_report also compares these addresses to recognise a contender's own row. Null means that
// the contender did not take part, which ratio accepts.
const ContenderResults* find(const std::vector<ContenderResults>& results, const char* name)
{
    for (const ContenderResults& r : results)
        if (r.name == name) return &r;
    return nullptr;
}

// The ratio of a's median rate to b's in `phase`, or 0 when either is missing.
double ratio(const ContenderResults* a, const ContenderResults* b, Phase phase)
{
    // A median of 300 against 200 gives 1.5. The second check covers a baseline whose rate was
    // stored as 0.0 because no time was measured.
    if (!a || !b || a->rate[phase].empty() || b->rate[phase].empty()) return 0.0;
    double denominator = median(b->rate[phase]);
    return denominator > 0.0 ? median(a->rate[phase]) / denominator : 0.0;
}

// Both forms print 12 characters, which keeps the columns under their headings.
void print_ratio(double r)
{
    if (r > 0.0) std::printf(" %10.2fx", r);
    else std::printf(" %11s", "-");
}

}  // namespace

// The phase is used as an index unchecked, so it must be below PHASE_COUNT.
const char* phase_name(Phase phase) { return phase_labels[phase]; }

// Numbers become text so that counts and titles share one store and one comparison.
void Checks::note(const std::string& contender, const std::string& what, long value)
{
    note_text(contender, what, std::to_string(value));
}

void Checks::note_text(const std::string& contender, const std::string& what, const std::string& value)
{
    // Has to come before the lookup below, which creates the entry and would make every
    // description look already known. The separate list keeps the mismatches in the order in which
    // they were first noted.
    if (!seen_.count(what)) order_.push_back(what);
    // One value is kept per contender. If a run sees 5 and a later one 6, it becomes "5 / then 6",
    // which print_disagreements recognises by the words between; an equal value changes nothing.
    for (auto& [name, v] : seen_[what])
        if (name == contender) {
            // A later run of the same contender must see the same as its first.
            if (v != value) v += " / then " + value;
            return;
        }
    seen_[what].emplace_back(contender, value);
}

bool Checks::print_disagreements() const
{
    bool agreed = true;
    for (const std::string& what : order_) {
        // The method is const, so the entry is read with at; each description in order_ got its
        // entry in note_text.
        const auto& values = seen_.at(what);
        bool same = true;
        // Everyone is compared with the first contender noted. The search for the marker is needed
        // as well, because contenders that all changed in the same way would have equal texts.
        for (const auto& [name, value] : values)
            if (value != values.front().second || value.find(" / then ") != std::string::npos) same = false;
        if (same) continue;
        agreed = false;
        std::printf("MISMATCH in %s:", what.c_str());
        for (const auto& [name, value] : values) std::printf(" %s=\"%s\"", name.c_str(), value.c_str());
        std::printf("\n");
    }
    if (agreed) std::printf("cross-check: every contender read the same books, counts and rows\n");
    return agreed;
}

void print_report(const RunInfo& info, const std::vector<ContenderResults>& results)
{
    // Each of the three may be null when that contender was left out; its column then shows dashes
    // throughout.
    const ContenderResults* raw = find(results, "raw");
    const ContenderResults* journal = find(results, "raw-journal");
    const ContenderResults* wal = find(results, "sqlite-wal");
    std::printf("\nSHELFLog benchmark: %u books, a %u-book catalogue for open + count and the cold position, "
                "%d run%s (median)\n",
                info.books, info.big_books, info.runs, info.runs == 1 ? "" : "s");
    std::printf("directory %s on %s%s\n\n", info.directory.c_str(), info.fs_type.c_str(),
                info.memory_only ? " (memory only: the durable figures are not real)" : "");
    std::printf("%-24s %-14s %12s %-10s %11s %11s %11s %12s\n", "phase", "contender", "ops/s", "unit", "vs raw",
                "vs raw-jnl", "vs sql-wal", "instr/op");
    for (int p = 0; p < PHASE_COUNT; ++p) {
        bool label = true;
        for (const ContenderResults& r : results) {
            // No rate means that the contender did not do this phase, so it gets no row. The phase
            // label goes on the first row actually printed, whichever contender that is.
            if (r.rate[p].empty()) continue;
            std::printf("%-24s %-14s %12.1f %-10s", label ? phase_labels[p] : "", r.name.c_str(),
                        median(r.rate[p]), phase_units[p]);
            label = false;
            // Raw's one operation is a durable change, so it is the yardstick of the changing phases.
            print_ratio(&r == raw ? 0.0 : ratio(&r, raw, static_cast<Phase>(p)));
            // A contender's own column gets a dash rather than a meaningless 1.00x. Comparing
            // addresses works because find returned a pointer into the vector being walked.
            print_ratio(&r == journal ? 0.0 : ratio(&r, journal, static_cast<Phase>(p)));
            print_ratio(&r == wal ? 0.0 : ratio(&r, wal, static_cast<Phase>(p)));
            if (r.instructions[p].empty()) std::printf(" %12s\n", "-");
            else std::printf(" %12.0f\n", median(r.instructions[p]));
        }
    }
    std::printf("\n(raw: each change is 10 pwrite of 1 KiB at scattered offsets and one fdatasync;\n"
                " raw-journal: the engine's commit pattern alone, one pwrite of 9 frames of 1,048 bytes into a\n"
                " pre-zeroed region and one fdatasync: the limit of the engine's own writes;\n"
                " position warm: 20 paints at spread places of the open catalogue after the adds;\n"
                " position cold: a new process opens the large catalogue with no position file, steps to N/2\n"
                " and reads 33 rows, timed inside that process; first paint cold: the same at the first book;\n"
                " open + count: the engine's count is stored in the file, SQLite's count(*) counts the rows;\n"
                " imports: a new catalogue in one batch (engine) or one transaction (SQLite), same indexes;\n"
                " check: shelfdb check against PRAGMA integrity_check, each a new process, on the full catalogue)\n");
    if (instructions_available())
        std::printf("(instr/op: instructions run in user space per operation, median, from the performance "
                    "counter perf stat reads)\n");
    else
        std::printf("(instr/op: not counted: this machine offers no instruction counter to user space, "
                    "as perf stat -e instructions:u would also say; %s)\n",
                    instructions_unavailable_reason().c_str());

    std::printf("\nfile-system calls per operation (first run)  pwrite fdatasync  fsync     read    lseek\n");
    for (int p = 0; p < PHASE_COUNT; ++p)
        for (const ContenderResults& r : results) {
            // Made a double so that the divisions below keep their fractions: 20,000 writes over
            // 2,000 adds print as 10.00, and 1,000 syncs over 2,000 adds as 0.50.
            double n = static_cast<double>(r.operations[p]);
            // Leaves out phases without operations and keeps zero out of the divisions.
            if (n <= 0) continue;
            const IoCounts& c = r.calls[p];
            std::printf("  %-24s %-18s %7.2f %9.2f %6.2f %8.2f %8.2f\n", phase_labels[p], r.name.c_str(),
                        c.writes / n, c.datasyncs / n, c.syncs / n, c.reads / n, c.seeks / n);
        }
    std::printf("  (pwrite counts write and pwrite, read counts read and pread; a scan's operation is one\n"
                "   book read, a paint's one step to N/2 and 33 rows read)\n");
    for (const ContenderResults& r : results)
        if (!r.detail[PHASE_ADD].empty())
            std::printf("  %s per add, as its DOS layer counts them: %s\n", r.name.c_str(),
                        r.detail[PHASE_ADD].c_str());
    std::printf("\nbulk work                                  MB to the device   MB per 1,000 books   check peak KiB\n");
    for (const ContenderResults& r : results)
        for (Phase p : {PHASE_IMPORT, PHASE_IMPORT_FULL}) {
            if (r.device_bytes[p].empty()) continue;
            // Megabytes of 1,000,000 bytes, not of 1,048,576.
            const double mb = median(r.device_bytes[p]) / 1e6;
            // Scaled to 1,000 books so that imports of different sizes compare: 30 MB for 10,000
            // books is 3.00.
            std::printf("  %-20s %-18s %12.1f %18.2f", phase_labels[p], r.name.c_str(), mb,
                        r.operations[p] > 0 ? mb * 1000.0 / static_cast<double>(r.operations[p]) : 0.0);
            // The peak of the check is shown only beside the full import. It is the last column,
            // so other rows can simply end without a dash.
            if (p == PHASE_IMPORT_FULL && !r.check_peak_kib.empty())
                std::printf(" %16.0f", median(r.check_peak_kib));
            std::printf("\n");
        }
    std::printf("  (write_bytes of the process during the import: what it sent to the device)\n");
    std::printf("\npeak RSS (KiB)                            %u books   %u books\n", info.books, info.big_books);
    for (const ContenderResults& r : results) {
        std::printf("  %-40s", r.name.c_str());
        // Zero means that no peak was recorded, not a process without memory.
        if (r.peak_small_kib) std::printf(" %-11ld", r.peak_small_kib);
        else std::printf(" %-11s", "-");
        if (r.peak_big_kib) std::printf(" %ld", r.peak_big_kib);
        else std::printf(" -");
        std::printf("\n");
    }
    std::printf("\n");
}

// Every figure is the engine's median rate divided by that of the named contender, so 2.00x means
// twice as fast.
void print_summary(const std::vector<ContenderResults>& results)
{
    const ContenderResults* engine = find(results, "engine");
    const ContenderResults* journal = find(results, "raw-journal");
    const ContenderResults* wal = find(results, "sqlite-wal");
    // Returns a string by value because the buffer ends with the call. The temporaries live until
    // the printf below has finished, which is what makes their c_str() pointers valid there.
    auto text = [](double r) {
        char buffer[32];
        if (r > 0.0) std::snprintf(buffer, sizeof buffer, "%.2fx", r);
        else std::snprintf(buffer, sizeof buffer, "(not run)");
        return std::string(buffer);
    };
    // Fixes the engine and sqlite-wal as the two sides, so that only the phase varies.
    auto w = [&](Phase p) { return text(ratio(engine, wal, p)); };
    // The 13 arguments must follow the order of the names in the text. All are strings, so the
    // compiler would not notice two that were swapped.
    std::printf("summary: add=%s raw-journal (its own write pattern's limit), add=%s sqlite-wal, "
                "update=%s sqlite-wal, delete=%s sqlite-wal, scan=%s sqlite-wal, find=%s sqlite-wal, "
                "position-warm=%s sqlite-wal, position-cold=%s sqlite-wal (new process, no position file), "
                "first-paint-cold=%s sqlite-wal, "
                "count=%s sqlite-wal (open+count, stored vs counted), import-10k=%s sqlite-wal (one batch vs "
                "one transaction), import-full=%s sqlite-wal, check=%s sqlite-wal (shelfdb check vs "
                "integrity_check)\n",
                text(ratio(engine, journal, PHASE_ADD)).c_str(), w(PHASE_ADD).c_str(), w(PHASE_UPDATE).c_str(),
                w(PHASE_DELETE).c_str(), w(PHASE_SCAN).c_str(), w(PHASE_FIND).c_str(), w(PHASE_POSITION).c_str(),
                w(PHASE_POSITION_COLD).c_str(), w(PHASE_FIRST_PAINT_COLD).c_str(), w(PHASE_OPEN_COUNT).c_str(), w(PHASE_IMPORT).c_str(),
                w(PHASE_IMPORT_FULL).c_str(), w(PHASE_CHECK).c_str());
}
