// shelflog_shared_bench: several processes on one catalogue in shared access, for a while, with the
// wait of every operation timed: how long the longest waits get, and whether every process gets
// its share of the file lock.
//
//   shelflog_shared_bench [--procs N] [--seconds S] [--books N] [--kill-every-ms M] [--dir DIR]
//
// Each process opens the catalogue shared and then, until the time is up, does one of: a durable
// add of a book of its own (2 in 4), a paint at a random place (position and 33 rows read, 1 in 4),
// or a find by title (1 in 4), timing each. With --kill-every-ms, a process picked at random is
// killed (SIGKILL) that often and another started in its place, whose open is timed as well.
// Every add that returned 0 is noted in the process's own file at once, before the next; at the end
// every noted book must be in the catalogue ("lost" counts those that are not). Prints the
// latencies per kind (p50, p99, max) and the spread of operations per second between the
// processes that ran at least 10 s (a quarter of a shorter run). Exit 0 when nothing was lost.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_books.h"
#include "books/book_record.h"
#include "engine/rf.h"

namespace {

enum Kind : int { KIND_OPEN, KIND_ADD, KIND_PAINT, KIND_FIND, KINDS };
const char* const kind_names[KINDS] = {"open", "add", "paint", "find"};
constexpr int ROWS = 33;
constexpr uint64_t BOOK_SEED_SHARED = 19920302;

double now_seconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

struct Options {
    int procs = 8;
    double seconds = 60;
    uint32_t books = 2000;
    int kill_every_ms = 0;
    std::string directory = "bench-work";
};

std::string catalogue(const Options& o) { return o.directory + "/shared.db"; }
std::string record_file(const Options& o, int incarnation)
{
    return o.directory + "/shared-" + std::to_string(incarnation) + ".times";
}
std::string noted_file(const Options& o, int incarnation)
{
    return o.directory + "/shared-" + std::to_string(incarnation) + ".added";
}

// One line per operation, "kind seconds", and the process's start and end in its .times file;
// the titles of its durable adds, one a line, in its .added file.
int child(const Options& o, int incarnation, double end_time)
{
    Build_Field_Table();
    std::FILE* times = std::fopen(record_file(o, incarnation).c_str(), "w");
    const int added = ::open(noted_file(o, incarnation).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0644);
    if (!times || added < 0) return 2;
    std::setvbuf(times, nullptr, _IOLBF, 0);  // each line reaches the file as it is written
    std::fprintf(times, "start %.6f\n", now_seconds());
    RecordFile file{};
    char work[BOOK_WORK_BUFFER_SIZE];
    BookRecord book{};
    double t = now_seconds();
    if (rf_open_shared(&file, catalogue(o).c_str(), work, sizeof work) != RF_OK) return 3;
    std::fprintf(times, "%d %.6f\n", KIND_OPEN, now_seconds() - t);
    std::mt19937 random(static_cast<unsigned>(incarnation * 7919 + 17));
    int32_t books = static_cast<int32_t>(o.books);
    for (uint32_t n = 0; now_seconds() < end_time; ++n) {
        const int pick = static_cast<int>(random() % 4);
        t = now_seconds();
        int16_t s = RF_OK;
        Kind kind = KIND_ADD;
        if (pick < 2) {
            make_book(BOOK_SEED_SHARED, n, &book);
            std::snprintf(book.title, sizeof book.title, "Shared %d Book %u", incarnation, n);
            Point_Fields_At(&book);
            s = rf_add(&file, book_fields);
            if (s == RF_OK) {
                const std::string line = std::string(book.title) + "\n";
                if (::write(added, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return 4;
                ++books;
            }
        } else if (pick == 2) {
            kind = KIND_PAINT;
            Point_Fields_At(&book);
            s = rf_position(&file, KEY_TITLE, static_cast<int32_t>(random() % static_cast<uint32_t>(books - ROWS)));
            for (int r = 0; r < ROWS && s == RF_OK; ++r) {
                s = rf_read(&file, book_fields);
                if (s == RF_OK) s = rf_step(&file, KEY_TITLE, RF_NEXT);
            }
            if (s == RF_NOT_FOUND) s = RF_OK;
        } else {
            kind = KIND_FIND;
            BookRecord wanted;
            make_book(BOOK_SEED_SHARED, random() % o.books, &wanted);
            Point_Fields_At(&book);
            s = rf_find(&file, KEY_TITLE, wanted.title, 'S', RF_FIND_EQUAL);
            if (s == RF_OK) s = rf_read(&file, book_fields);
        }
        if (s != RF_OK) {
            std::fprintf(stderr, "shelflog_shared_bench: %s failed: %d (%s)\n", kind_names[kind], s,
                         rf_status_name(s));
            return 5;
        }
        std::fprintf(times, "%d %.6f\n", kind, now_seconds() - t);
    }
    rf_close(&file);
    std::fprintf(times, "end %.6f\n", now_seconds());
    std::fclose(times);
    ::close(added);
    return 0;
}

double percentile(std::vector<double>& v, double p)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    size_t i = static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}

bool parse(int argc, char** argv, Options* o)
{
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        const char* v = argv[i + 1];
        if (a == "--procs") o->procs = std::atoi(v);
        else if (a == "--seconds") o->seconds = std::atof(v);
        else if (a == "--books") o->books = static_cast<uint32_t>(std::atol(v));
        else if (a == "--kill-every-ms") o->kill_every_ms = std::atoi(v);
        else if (a == "--dir") o->directory = v;
        else return false;
    }
    return argc % 2 == 1 && o->procs > 0 && o->procs <= 64 && o->seconds > 0 && o->books > 2 * ROWS;
}

}  // namespace

int main(int argc, char** argv)
{
    Options o;
    if (!parse(argc, argv, &o)) {
        std::fprintf(stderr, "usage: shelflog_shared_bench [--procs N] [--seconds S] [--books N] "
                             "[--kill-every-ms M] [--dir DIR]\n");
        return 2;
    }
    ::mkdir(o.directory.c_str(), 0755);
    Build_Field_Table();
    const std::string db = catalogue(o);
    for (const char* extra : {"", "-journal", "-positions"}) ::unlink((db + extra).c_str());
    {
        RecordFile file{};
        char work[BOOK_WORK_BUFFER_SIZE];
        if (rf_create(&file, db.c_str(), work, sizeof work) != RF_OK) return 1;
        rf_begin_batch(&file);
        BookRecord book;
        for (uint32_t i = 0; i < o.books; ++i) {
            make_book(BOOK_SEED_SHARED, i, &book);
            Point_Fields_At(&book);
            if (rf_add(&file, book_fields) != RF_OK) return 1;
        }
        if (rf_end_batch(&file) != RF_OK || rf_close(&file) != RF_OK) return 1;
    }

    const double end_time = now_seconds() + o.seconds;
    std::vector<pid_t> running(static_cast<size_t>(o.procs));
    int incarnations = 0;
    auto start_one = [&](int slot) {
        const int me = incarnations++;
        const pid_t pid = fork();
        if (pid == 0) _exit(child(o, me, end_time));
        running[static_cast<size_t>(slot)] = pid;
    };
    for (int p = 0; p < o.procs; ++p) start_one(p);
    int kills = 0, failures = 0;
    std::mt19937 random(4242);
    while (now_seconds() < end_time - 0.5) {
        if (o.kill_every_ms <= 0) {
            ::usleep(100000);
            continue;
        }
        ::usleep(static_cast<useconds_t>(o.kill_every_ms) * 1000);
        const int slot = static_cast<int>(random() % static_cast<unsigned>(o.procs));
        ::kill(running[static_cast<size_t>(slot)], SIGKILL);
        int status = 0;
        ::waitpid(running[static_cast<size_t>(slot)], &status, 0);
        ++kills;
        start_one(slot);
    }
    for (pid_t pid : running) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failures;
    }

    std::vector<double> latency[KINDS], all, rates;
    std::vector<std::string> noted;
    for (int me = 0; me < incarnations; ++me) {
        std::ifstream times(record_file(o, me));
        std::string word;
        double value = 0, start = 0, end = -1;
        long operations = 0;
        while (times >> word >> value) {
            if (word == "start") start = value;
            else if (word == "end") end = value;
            else {
                const int kind = std::atoi(word.c_str());
                if (kind < 0 || kind >= KINDS) continue;
                latency[kind].push_back(value);
                if (kind != KIND_OPEN) {
                    all.push_back(value);
                    ++operations;
                }
            }
        }
        if (end > start + std::min(10.0, o.seconds / 4)) rates.push_back(static_cast<double>(operations) / (end - start));
        std::ifstream added(noted_file(o, me));
        for (std::string line; std::getline(added, line);) noted.push_back(line);
        ::unlink(record_file(o, me).c_str());
        ::unlink(noted_file(o, me).c_str());
    }

    long lost = 0;
    {
        RecordFile file{};
        char work[BOOK_WORK_BUFFER_SIZE];
        BookRecord book{};
        if (rf_open(&file, db.c_str(), work, sizeof work) != RF_OK) return 1;
        Point_Fields_At(&book);
        for (const std::string& title : noted)
            if (rf_find(&file, KEY_TITLE, title.c_str(), 'S', RF_FIND_EQUAL) != RF_OK) ++lost;
        rf_close(&file);
    }
    for (const char* extra : {"", "-journal", "-positions"}) ::unlink((db + extra).c_str());

    std::printf("shared access: %d processes, %.0f s, %u books to start, %d killed and restarted\n", o.procs,
                o.seconds, o.books, kills);
    std::printf("%-8s %10s %10s %10s %10s\n", "kind", "count", "p50 ms", "p99 ms", "max ms");
    for (int k = 0; k < KINDS; ++k) {
        const size_t count = latency[k].size();
        const double p50 = percentile(latency[k], 0.5), p99 = percentile(latency[k], 0.99);
        std::printf("%-8s %10zu %10.2f %10.2f %10.2f\n", kind_names[k], count, p50 * 1e3, p99 * 1e3,
                    latency[k].empty() ? 0.0 : latency[k].back() * 1e3);
    }
    const size_t count = all.size();
    const double p50 = percentile(all, 0.5), p99 = percentile(all, 0.99);
    std::printf("%-8s %10zu %10.2f %10.2f %10.2f\n", "all", count, p50 * 1e3, p99 * 1e3,
                all.empty() ? 0.0 : all.back() * 1e3);
    double spread = 0;
    if (!rates.empty()) {
        std::sort(rates.begin(), rates.end());
        spread = rates.front() > 0 ? rates.back() / rates.front() : 0;
        std::printf("operations per second per process: min %.1f, max %.1f, spread %.2fx (%zu processes)\n",
                    rates.front(), rates.back(), spread, rates.size());
    }
    std::printf("durable adds noted: %zu, lost: %ld, processes failed: %d\n", noted.size(), lost, failures);
    std::printf("summary: p99=%.1fms max=%.1fms spread=%.2fx lost=%ld\n", p99 * 1e3,
                all.empty() ? 0.0 : all.back() * 1e3, spread, lost);
    return lost == 0 && failures == 0 ? 0 : 1;
}
