// ix_bench: the index tree alone, the baseline under the record benchmarks.
//
//   ix_bench [--count N] [--file NAME]
//
// Stores N ascending keys (index 2) and N keys in random order (index 3) into a fresh catalogue,
// searches every key again in random order, and walks the whole tree with ix_next. Prints, per
// phase, nanoseconds per operation and, for the stores, block writes per store. Each store is a
// changing operation of its own, so it includes the write-through and the flush that ends it.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/ix.h"
#include "engine/rf.h"
#include "platform/dos/dos.h"

namespace {

constexpr int DEFAULT_COUNT = 30000;
// A fixed seed gives the same keys and the same probe order in each run with the same count, so
// timings can be compared.
constexpr unsigned SEED = 20261220;

using Clock = std::chrono::steady_clock;

// Mean time since `start`. The clock is read before anything else here, and zero operations give 0
// instead of a division by zero.
double ns_per(Clock::time_point start, long operations) {
    const double ns = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
    return operations > 0 ? ns / static_cast<double>(operations) : 0.0;
}

// A negative `writes` means the phase has no write count and drops that column. A count of 0 is
// still printed, as 0.00.
void report(const char* phase, long operations, double ns, int writes) {
    if (writes >= 0)
        std::printf("%-18s %8ld ops %12.0f ns/op %8.2f writes/op\n", phase, operations, ns,
                    static_cast<double>(writes) / static_cast<double>(operations));
    else
        std::printf("%-18s %8ld ops %12.0f ns/op\n", phase, operations, ns);
}

// Times one ix_store per key under `index`. The write counter runs on across phases, so the figure
// is a difference: with 500 writes before and 1700 after, 1000 keys report 1.20 writes/op. The
// first failing store ends the phase without a report.
bool store_all(RecordFile* file, int16_t index, const std::vector<std::string>& keys, const char* phase) {
    const int writes_before = dos_call_count(DOS_CALL_WRITE);
    const auto start = Clock::now();
    for (const std::string& key : keys) {
        file->op_index = index;
        // op_key is not const, hence the cast. The keys are passed bare here, unlike in the search
        // phase, where the index number is put in front.
        file->op_key = const_cast<char*>(key.c_str());
        // All entries carry the same record number and no data, so the phase measures the tree
        // without any record being stored.
        file->op_record = 1;
        file->op_data_size = 0;
        const int16_t r = ix_store(file, IX_INSERT_UNLESS_PRESENT);
        if (r != RF_OK) {
            std::fprintf(stderr, "ix_bench: store of %s failed: %s (%d)\n", key.c_str(), rf_status_name(r), r);
            return false;
        }
    }
    const double ns = ns_per(start, static_cast<long>(keys.size()));
    report(phase, static_cast<long>(keys.size()), ns, dos_call_count(DOS_CALL_WRITE) - writes_before);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    int count = DEFAULT_COUNT;
    std::string name = "ix_bench.db";
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--count") == 0 && i + 1 < argc) {
            count = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--file") == 0 && i + 1 < argc) {
            name = argv[++i];
        } else {
            std::fprintf(stderr, "usage: ix_bench [--count N] [--file NAME]\n");
            return 2;
        }
    }
    // atoi returns 0 for text that is not a number, so such a count, like a negative one, becomes
    // 1.
    if (count < 1) count = 1;

    std::mt19937 rng(SEED);
    std::vector<std::string> ascending, random;
    char text[16];
    for (int i = 0; i < count; ++i) {
        // Zero-padding to eight digits makes text order equal numeric order: 00000009 comes before
        // 00000010. Without it "10" would sort before "9".
        std::snprintf(text, sizeof text, "%08d", i);
        ascending.push_back(text);
        std::snprintf(text, sizeof text, "%08u", static_cast<unsigned>(rng() % 100000000u));
        random.push_back(text);
    }
    // std::unique removes only neighbouring duplicates, so the keys are sorted first and shuffled
    // again afterwards. With no key twice, each key stands for one entry, which the final count
    // relies on. The random list may therefore be a little shorter than `count`.
    std::sort(random.begin(), random.end());
    random.erase(std::unique(random.begin(), random.end()), random.end());
    std::shuffle(random.begin(), random.end(), rng);

    // Removes a catalogue left by an earlier run, so the tree starts empty.
    std::remove(name.c_str());
    static RecordFile file{};
    static char work[400];
    int16_t r = rf_create(&file, name.c_str(), work, sizeof work);
    if (r != RF_OK) {
        std::fprintf(stderr, "ix_bench: create %s failed: %s (%d)\n", name.c_str(), rf_status_name(r), r);
        return 1;
    }
    dos_fault_clear();  // starts the write count
    if (!store_all(&file, 2, ascending, "store ascending") || !store_all(&file, 3, random, "store random")) {
        rf_close(&file);
        return 1;
    }

    // Keys of both indexes are mixed in one shuffled list, so successive searches jump between
    // distant parts of the tree.
    std::vector<std::pair<int16_t, std::string>> probes;
    for (const std::string& k : ascending) probes.push_back({2, k});
    for (const std::string& k : random) probes.push_back({3, k});
    std::shuffle(probes.begin(), probes.end(), rng);
    std::string search_text;
    auto start = Clock::now();
    for (const auto& [index, key] : probes) {
        // A search key starts with one byte holding the index number: key 00000042 of index 2
        // becomes byte 2 followed by those eight digits. The string is declared outside the loop
        // because op_key points into its buffer. Building it is part of the measured time.
        search_text = std::string(1, static_cast<char>(index)) + key;
        file.op_index = index;
        file.op_key = search_text.data();
        file.op_record = 0;
        file.op_piece = 0;
        if (ix_search(&file) != 1) {
            std::fprintf(stderr, "ix_bench: search for %s did not find it\n", key.c_str());
            rf_close(&file);
            return 1;
        }
    }
    report("search", static_cast<long>(probes.size()), ns_per(start, static_cast<long>(probes.size())), -1);

    // Index 1 holds no entries here, so a key of the single byte 1 sorts before those of indexes 2
    // and 3 and the walk begins at the front of the tree.
    search_text = std::string(1, '\x01');
    file.op_index = 1;
    file.op_key = search_text.data();
    file.op_record = 0;
    file.op_piece = 0;
    long steps = 0;
    start = Clock::now();
    // The positioning search counts as the first step, and each ix_next that does not return a
    // negative status adds one. The search need not find its key exactly, so the test is for a
    // non-negative result and not for 1.
    for (int16_t s = ix_search(&file); s >= 0; s = ix_next(&file)) ++steps;
    report("next walk", steps, ns_per(start, steps), -1);
    std::printf("tree: %d levels, %d blocks for %ld entries\n", file.tree_height, file.next_free_block, steps);

    // The status is kept until the file has been deleted, so a failed close does not leave the
    // catalogue behind.
    r = rf_close(&file);
    std::remove(name.c_str());
    if (r != RF_OK) {
        std::fprintf(stderr, "ix_bench: close failed: %s (%d)\n", rf_status_name(r), r);
        return 1;
    }
    // The walk must meet as many entries as were stored: 30000 ascending and 29990 distinct random
    // keys require 59990 steps. Any other count makes the exit status 1.
    return steps == static_cast<long>(probes.size()) ? 0 : 1;
}
