/*
 * Times the phases that need a fresh catalogue or a fresh process, and holds both the parent and
 * the child side of each. The parent functions run this same program again with a child option,
 * parse what it prints and push the figures into ContenderResults. The two sides are coupled only
 * by that text, so a change to a printed line needs the same change in its parser. run_check works
 * on the catalogue that an earlier run_import left at the same path. Speeds are stored as
 * operations per second, even where the operation is a single one.
 */
#include "bench/bench_bulk.h"

#include <spawn.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/bench_phases.h"
#include "bench/bench_system.h"

// POSIX leaves this declaration to the program; posix_spawn below passes it on so that the command
// inherits the environment.
extern char** environ;

namespace {

// shelfdb, built beside the benchmark. Its peak memory is what the child prints: the rusage of a
// spawned child also counts the pages of the (large) parent it was spawned from, so shelfdb is spawned
// by a small process of its own (--peak-of), whose few pages are all it adds. (tools/ next to bench/ in the build tree).
std::string shelfdb_program()
{
    // Swaps the last two path components: "/b/bench/prog" gives "/b/tools/shelfdb", and
    // "bench/prog" gives "./tools/shelfdb". A program path without a slash gives "".
    std::string self = own_program();
    const size_t slash = self.rfind('/');
    if (slash == std::string::npos) return "";
    std::string bench_dir = self.substr(0, slash);
    const size_t up = bench_dir.rfind('/');
    return (up == std::string::npos ? std::string(".") : bench_dir.substr(0, up)) + "/tools/shelfdb";
}

// For failures seen in a child's exit or output, where c.error in this process has nothing to
// tell. Returns false so that callers can report and return in one statement.
bool failed(Contender& c, const char* what, const std::string& why)
{
    std::fprintf(stderr, "shelflog_bench: %s failed in %s: %s\n", c.name(), what, why.c_str());
    return false;
}

}  // namespace

// Null for an unknown name, and for "engine" too when bench_engine_missing.cpp is the one linked.
std::unique_ptr<Contender> make_contender_named(const std::string& name)
{
    if (name == "engine") return make_engine_contender();
    if (name == "raw") return make_raw_contender();
    if (name == "raw-journal") return make_raw_journal_contender();
    if (name == "sqlite-delete") return make_sqlite_contender(false);
    if (name == "sqlite-wal") return make_sqlite_contender(true);
    return nullptr;
}

bool run_cold_position(Contender& c, Phase phase, const std::string& path, uint32_t books, bool first_run,
                       ContenderResults* r, Checks* checks)
{
    // Done by the parent before the child starts, so the removal is not part of the measured time.
    remove_position_file(path);
    ChildRun run;
    const uint32_t at = phase == PHASE_FIRST_PAINT_COLD ? 0 : books / 2;
    if (!run_child(own_program(), {"--cold-position-of", c.name(), "--cold-path", path, "--cold-at",
                                   std::to_string(at)},
                   &run))
        return failed(c, phase_name(phase), "the child process failed");
    double seconds = 0;
    long rows = 0;
    int used = 0;
    // %n is not counted in sscanf's result, so 2 means both numbers were read. The blank before it
    // skips to the title: in "cold 0.002000000 24 The Sea" used becomes 20, and the rate recorded
    // below is 1 / 0.002 = 500. Refusing a time of zero keeps that division finite.
    if (std::sscanf(run.output.c_str(), "cold %lf %ld %n", &seconds, &rows, &used) < 2 || seconds <= 0)
        return failed(c, phase_name(phase), "unreadable answer: " + run.output);
    std::string title = run.output.substr(static_cast<size_t>(used));
    while (!title.empty() && title.back() == '\n') title.pop_back();
    r->rate[phase].push_back(1.0 / seconds);
    if (first_run) r->operations[phase] = 1;
    checks->note(c.name(), std::string("rows read by the ") + phase_name(phase), rows);
    checks->note_text(c.name(), std::string("title of the first row of the ") + phase_name(phase), title);
    return true;
}

// Exits with 2 for an unknown name and 1 for a failed open or read. The comma expressions report
// first and then return 1.
int cold_position_child(const std::string& name, const std::string& path, uint32_t at)
{
    std::unique_ptr<Contender> c = make_contender_named(name);
    if (!c) return 2;
    BookRecord rows[GRID_ROWS];
    // The clock starts after the contender is constructed and stops before close(), so process
    // start-up and closing are left out.
    const double start = now_seconds();
    if (!c->open(path)) return report_failure(*c, "the cold open"), 1;
    const long read = c->position(at, GRID_ROWS, rows);
    const double seconds = now_seconds() - start;
    if (read < 0) return report_failure(*c, "the cold position"), 1;
    c->close();
    // rows is uninitialised until position() fills it, so the title is printed only when a row was
    // read.
    std::printf("cold %.9f %ld %s\n", seconds, read, read > 0 ? rows[0].title : "");
    return 0;
}

// The timed build() also creates and closes the catalogue, so both are part of the import's cost:
// 10,000 books in 0.5 seconds are recorded as 20,000 per second.
bool run_import(Contender& c, Phase phase, const std::string& path, uint32_t books, ContenderResults* r,
                Checks* checks)
{
    remove_catalogue(path);
    const long long before = device_write_bytes();
    const double start = now_seconds();
    if (!c.build(path, BOOK_SEED, books)) return report_failure(c, phase_name(phase));
    const double seconds = now_seconds() - start;
    // Read before the recount below, so that the recount's own disk traffic is not charged to the
    // import.
    const long long after = device_write_bytes();
    r->rate[phase].push_back(books / seconds);
    // A negative first reading or a counter that went down gives no sample, so device_bytes can
    // hold fewer entries than rate.
    if (before >= 0 && after >= before) r->device_bytes[phase].push_back(static_cast<double>(after - before));
    if (r->operations[phase] == 0) r->operations[phase] = books;
    // What the import stored, counted the way every other count is.
    const long counted = c.open_count(path);
    c.close();
    checks->note(c.name(), std::string("books counted after the import of ") + std::to_string(books), counted);
    return true;
}

bool run_check(Contender& c, const std::string& path, ContenderResults* r)
{
    ChildRun run;
    const bool engine = std::strcmp(c.name(), "engine") == 0;
    // The engine's check is nested two deep: this program as --peak-of, which in turn spawns
    // shelfdb. Every other contender goes to the SQLite check, so callers ask
    // supports(PHASE_CHECK) first.
    const bool ok = engine ? run_child(own_program(), {"--peak-of", shelfdb_program(), "check", path}, &run)
                           : run_child(own_program(), {"--integrity-of", path}, &run);
    // Searched from the end because the peak is printed last, after whatever the checker itself
    // wrote. The verdict must open the output: "ok", then "peak 5120", records 5120.
    const size_t peak_at = run.output.rfind("peak ");
    if (!ok || run.output.rfind("ok", 0) != 0 || peak_at == std::string::npos)
        return failed(c, phase_name(PHASE_CHECK), "the check did not pass: " + run.output);
    r->rate[PHASE_CHECK].push_back(1.0 / run.seconds);
    r->check_peak_kib.push_back(std::atof(run.output.c_str() + peak_at + 5));
    if (r->operations[PHASE_CHECK] == 0) r->operations[PHASE_CHECK] = 1;
    return true;
}

int peak_of_child(const std::vector<std::string>& command)
{
    if (command.empty()) return 2;
    std::vector<char*> argv;
    for (const std::string& a : command) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    // argv[0] is used as a path, with no PATH search. The command inherits stdout, so its verdict
    // reaches the parent's pipe directly, and waiting for it first puts the peak line after it.
    if (posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return 2;
    int status = 0;
    rusage usage{};
    if (::wait4(child, &status, 0, &usage) != child) return 2;
    std::fflush(stdout);
    std::printf("peak %ld\n", usage.ru_maxrss);
    // The command's exit code is passed through; death by a signal counts as 2.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 2;
}

int integrity_check_child(const std::string& path)
{
    reset_peak_rss();
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return 1;
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v2(db, "PRAGMA integrity_check;", -1, &statement, nullptr);
    // The first row settles it, since integrity_check answers a sound database with the single row
    // "ok". The text belongs to the statement, so it is compared before the finalize, which must
    // itself come before the close.
    bool ok = rc == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW &&
              std::strcmp(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)), "ok") == 0;
    sqlite3_finalize(statement);
    sqlite3_close(db);
    std::printf("%s\npeak %ld\n", ok ? "ok" : "damaged", peak_rss_kib());
    return ok ? 0 : 1;
}
