// shelflog_bench: the engine, SQLite and the raw disk side by side on the same catalogue work.
//
//   shelflog_bench [--quick] [--dir DIR] [--allow-tmpfs] [--books N] [--big N] [--full N] [--runs R]
//                  [--only NAME]... [--keep] [--no-memory] [--scale] [--scale-max N]
//
// Every contender keeps its catalogue in a file under DIR (default bench-work in the current
// directory), which must lie on a real disk: on tmpfs a sync costs nothing and the durable figures
// would mean nothing, so it is refused unless --allow-tmpfs is given. --big 0 leaves out the large
// catalogue, --full 0 the import to capacity and the check, and --no-memory the memory processes
// (all for profiling). --scale adds the scale table
// (bench/bench_scale.h: catalogues of 2,000 to 97,000 books, or up to --scale-max), which takes
// minutes, mostly to build its catalogues.
//
// The contenders take turns in slices of each phase, so that a disk that is busier for a moment
// (other programs syncing) weighs on all of them alike; who goes first rotates from run to run. The peak
// memory of each contender is measured afterwards in a fresh process of its own (--memory-of NAME,
// with the same options), so that no contender's memory counts against another.
//
// Every phase is measured once per run, the contenders taking turns, and the medians are reported.
// The catalogues and their side files (journals, position files) are removed before each is made.
// The last line of the output is the summary of the engine's ratios, each saying what it compares
// (bench/bench_report.h).
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_bulk.h"
#include "bench/bench_contender.h"
#include "bench/bench_phases.h"
#include "bench/bench_report.h"
#include "bench/bench_scale.h"
#include "bench/bench_system.h"

namespace {

constexpr uint32_t DEFAULT_BOOKS = 2000;
constexpr uint32_t DEFAULT_BIG_BOOKS = 30000;
constexpr int DEFAULT_RUNS = 3;
const char* const CONTENDER_NAMES[] = {"engine", "raw", "raw-journal", "sqlite-delete", "sqlite-wal"};

struct Options {
    bool quick = false;
    bool allow_tmpfs = false;
    bool keep = false;
    bool memory = true;
    std::string directory = "bench-work";
    uint32_t books = DEFAULT_BOOKS;
    uint32_t big_books = DEFAULT_BIG_BOOKS;
    uint32_t full_books = CAPACITY_BOOKS;
    int runs = DEFAULT_RUNS;
    std::vector<std::string> only;
    std::string memory_of;  // set in the child process that measures one contender's memory
    bool scale = false;
    uint32_t scale_max = SCALE_SIZES[3];
    std::string scale_memory_of, scale_path;  // the child process of one scale memory figure
    uint32_t scale_books = 0;
    std::string cold_of, cold_path, integrity_of;
    std::vector<std::string> peak_of;  // the child processes of the cold position and check
    uint32_t cold_at = 0;
};

void usage()
{
    std::fprintf(stderr,
                 "usage: shelflog_bench [--quick] [--dir DIR] [--allow-tmpfs] [--books N] [--big N] [--full N]\n"
                 "                      [--runs R] [--only engine|sqlite-delete|sqlite-wal|raw|raw-journal]...\n"
                 "                      [--keep]\n"
                 "                      [--no-memory] [--scale] [--scale-max N]\n");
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
        else if (a == "--no-memory") o->memory = false;
        else if (a == "--dir" && has_value) o->directory = argv[++i];
        else if (a == "--only" && has_value) o->only.push_back(argv[++i]);
        else if (a == "--memory-of" && has_value) o->memory_of = argv[++i];
        else if (a == "--scale") o->scale = true;
        else if (a == "--cold-position-of" && has_value) o->cold_of = argv[++i];
        else if (a == "--cold-path" && has_value) o->cold_path = argv[++i];
        else if (a == "--integrity-of" && has_value) o->integrity_of = argv[++i];
        else if (a == "--peak-of" && has_value) {
            for (++i; i < argc; ++i) o->peak_of.push_back(argv[i]);  // the rest is the command
        }
        else if (a == "--cold-at" && has_value && parse_number(argv[++i], 0, 1000000, &n))
            o->cold_at = static_cast<uint32_t>(n);
        else if (a == "--full" && has_value && parse_number(argv[++i], 0, 1000000, &n))
            o->full_books = static_cast<uint32_t>(n);
        else if (a == "--scale-max" && has_value && parse_number(argv[++i], 2000, 1000000, &n))
            o->scale_max = static_cast<uint32_t>(n);
        else if (a == "--scale-memory-of" && has_value) o->scale_memory_of = argv[++i];
        else if (a == "--scale-path" && has_value) o->scale_path = argv[++i];
        else if (a == "--scale-books" && has_value && parse_number(argv[++i], 1, 1000000, &n))
            o->scale_books = static_cast<uint32_t>(n);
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

std::string small_path(const Options& o, Contender& c) { return o.directory + "/" + c.name() + c.extension(); }
std::string big_path(const Options& o, Contender& c)
{
    return o.directory + "/" + c.name() + "-big" + c.extension();
}
std::string import_path(const Options& o, Contender& c, const char* what)
{
    return o.directory + "/" + c.name() + "-" + what + c.extension();
}

// The child process of --memory-of: the small-catalogue work untimed on a catalogue of its own, then
// the open and count of the large catalogue the parent built. Prints "memory <small> <big>" in KiB.
int measure_own_memory(const Options& o)
{
    std::unique_ptr<Contender> c = make_contender_named(o.memory_of);
    if (!c) return 2;
    reset_peak_rss();
    Workload w = make_workload(o.books);
    ContenderResults scratch;
    Checks checks;
    std::string path = o.directory + "/" + c->name() + "-memory" + c->extension();
    if (!c->create(path)) {
        report_failure(*c, "create");
        return 1;
    }
    for (int p = PHASE_ADD; p < PHASE_OPEN_COUNT; ++p)
        if (c->supports(static_cast<Phase>(p)) &&
            !run_phase(*c, static_cast<Phase>(p), w, false, &scratch, &checks))
            return 1;
    c->close();
    remove_catalogue(path);
    long small = peak_rss_kib(), big = 0;
    if (o.big_books > 0 && c->supports(PHASE_OPEN_COUNT)) {
        reset_peak_rss();
        if (!run_open_count(*c, big_path(o, *c), false, &scratch, &checks)) return 1;
        big = peak_rss_kib();
    }
    std::printf("memory %ld %ld\n", small, big);
    return 0;
}

// Runs this program again as `--memory-of NAME` and reads the two peaks it prints.
bool measure_memory(const Options& o, const char* name, long* small, long* big)
{
    ChildRun run;
    if (!run_child(own_program(), {"--memory-of", name, "--dir", o.directory, "--books", std::to_string(o.books),
                                   "--big", std::to_string(o.big_books)},
                   &run))
        return false;
    return std::sscanf(run.output.c_str(), "memory %ld %ld", small, big) == 2;
}

}  // namespace

int main(int argc, char** argv)
{
    Options o;
    if (!parse_options(argc, argv, &o)) {
        usage();
        return 2;
    }
    if (!o.memory_of.empty()) return measure_own_memory(o);
    if (!o.cold_of.empty()) return cold_position_child(o.cold_of, o.cold_path, o.cold_at);
    if (!o.integrity_of.empty()) return integrity_check_child(o.integrity_of);
    if (!o.peak_of.empty()) return peak_of_child(o.peak_of);
    if (!o.scale_memory_of.empty()) return measure_scale_memory(o.scale_memory_of, o.scale_path, o.scale_books);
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

    std::vector<std::unique_ptr<Contender>> contenders;
    for (const char* name : CONTENDER_NAMES)
        if (wanted(o, name)) contenders.push_back(make_contender_named(name));
    if (contenders.empty()) {
        std::fprintf(stderr, "shelflog_bench: no contender to run\n");
        return 2;
    }
    const size_t count = contenders.size();
    std::vector<ContenderResults> results(count);
    for (size_t k = 0; k < count; ++k) results[k].name = contenders[k]->name();
    Workload w = make_workload(o.books);
    Checks checks;

    for (int run = 0; run < o.runs; ++run) {
        const bool first = run == 0;
        std::vector<size_t> order;
        for (size_t k = 0; k < count; ++k) order.push_back((k + static_cast<size_t>(run)) % count);

        for (size_t k : order)
            remove_catalogue(small_path(o, *contenders[k]));
        for (size_t k : order)
            if (!contenders[k]->create(small_path(o, *contenders[k]))) {
                report_failure(*contenders[k], "create");
                return 1;
            }
        for (int p = PHASE_ADD; p < PHASE_OPEN_COUNT; ++p) {
            const Phase phase = static_cast<Phase>(p);
            const long items = phase_items(phase, w);
            std::vector<PhaseTally> tallies(count);
            for (int s = 0; s < SLICES; ++s)
                for (size_t k : order)
                    if (contenders[k]->supports(phase) &&
                        !run_slice(*contenders[k], phase, w, items * s / SLICES, items * (s + 1) / SLICES,
                                   &tallies[k]))
                        return 1;
            for (size_t k : order)
                if (contenders[k]->supports(phase))
                    finish_phase(*contenders[k], phase, tallies[k], first, &results[k], &checks);
        }
        for (size_t k : order) {
            if (!check_after_changes(*contenders[k], w, &checks)) return 1;
            contenders[k]->close();
        }

        for (size_t k : order)
            if (contenders[k]->supports(PHASE_IMPORT) &&
                !run_import(*contenders[k], PHASE_IMPORT, import_path(o, *contenders[k], "import"), IMPORT_BOOKS,
                            &results[k], &checks))
                return 1;
        if (o.full_books > 0) {
            for (size_t k : order)
                if (contenders[k]->supports(PHASE_IMPORT_FULL) &&
                    !run_import(*contenders[k], PHASE_IMPORT_FULL, import_path(o, *contenders[k], "full"),
                                o.full_books, &results[k], &checks))
                    return 1;
            for (size_t k : order)
                if (contenders[k]->supports(PHASE_CHECK) &&
                    !run_check(*contenders[k], import_path(o, *contenders[k], "full"), &results[k]))
                    return 1;
        }

        if (o.big_books == 0) continue;
        if (first)
            for (size_t k : order) {
                Contender& c = *contenders[k];
                if (!c.supports(PHASE_OPEN_COUNT)) continue;
                std::fprintf(stderr, "shelflog_bench: building the %u-book catalogue of %s\n", o.big_books,
                             c.name());
                if (!c.build(big_path(o, c), BOOK_SEED, o.big_books)) {
                    report_failure(c, "build");
                    return 1;
                }
            }
        for (int n = 0; n < OPEN_COUNTS; ++n)
            for (size_t k : order) {
                Contender& c = *contenders[k];
                if (c.supports(PHASE_OPEN_COUNT) && !run_open_count(c, big_path(o, c), first && n == 0,
                                                                    &results[k], &checks))
                    return 1;
            }
        for (int n = 0; n < COLD_POSITIONS; ++n)
            for (Phase phase : {PHASE_FIRST_PAINT_COLD, PHASE_POSITION_COLD})
                for (size_t k : order) {
                    Contender& c = *contenders[k];
                    if (c.supports(phase) &&
                        !run_cold_position(c, phase, big_path(o, c), o.big_books, first && n == 0, &results[k],
                                           &checks))
                        return 1;
                }
    }

    for (size_t k = 0; k < count && o.memory; ++k)
        if (!measure_memory(o, contenders[k]->name(), &results[k].peak_small_kib, &results[k].peak_big_kib))
            std::fprintf(stderr, "shelflog_bench: the memory of %s could not be measured\n",
                         contenders[k]->name());
    if (!o.keep)
        for (auto& c : contenders) {
            remove_catalogue(small_path(o, *c));
            remove_catalogue(big_path(o, *c));
            remove_catalogue(import_path(o, *c, "import"));
            remove_catalogue(import_path(o, *c, "full"));
        }

    RunInfo info{o.books, o.big_books, o.runs, o.directory, fs_type, memory_only};
    print_report(info, results);
    bool agreed = checks.print_disagreements();
    if (o.scale && !run_scale(o.directory, o.scale_max, o.runs, o.keep)) return 1;
    print_summary(results);
    return agreed ? 0 : 3;
}
