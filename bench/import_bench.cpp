// shelflog_import_bench: the engine's batch import alone, for profiling and quick timing. The books
// are made before the clock starts, so only rf_add and the batch's commit are timed.
//
//   shelflog_import_bench --dir DIR [--books N] [--runs R] [--batch B]
//
// Prints, for each run, the seconds of the create, the adds, the batch's end (commit and sync) and the close.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_books.h"
#include "books/book_record.h"
#include "engine/rf.h"

namespace {

constexpr uint64_t SEED = 20230101;

double now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

int fail(const char* what, int16_t s) {
    std::fprintf(stderr, "shelflog_import_bench: %s returned %d (%s)\n", what, s, rf_status_name(s));
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::string dir;
    long books = 10000, runs = 3, batch = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--dir") dir = argv[i + 1];
        else if (a == "--books") books = std::atol(argv[i + 1]);
        else if (a == "--runs") runs = std::atol(argv[i + 1]);
        else if (a == "--batch") batch = std::atol(argv[i + 1]);
        else return std::fprintf(stderr, "shelflog_import_bench: unknown option %s\n", argv[i]), 2;
    }
    if (dir.empty() || books <= 0 || runs <= 0) {
        std::fprintf(stderr, "usage: shelflog_import_bench --dir DIR [--books N] [--runs R] [--batch B]\n");
        return 2;
    }
    // Zero or less means one batch for everything; it also keeps the loop below advancing, since
    // from grows by batch.
    if (batch <= 0) batch = books;
    Build_Field_Table();
    std::vector<BookRecord> made(static_cast<size_t>(books));
    for (long i = 0; i < books; ++i) make_book(SEED, static_cast<uint32_t>(i), &made[static_cast<size_t>(i)]);
    const std::string path = dir + "/import_bench.db";
    // One static buffer, kept off the stack, serves every run in turn, as each run closes its file
    // before the next begins.
    static char work[BOOK_WORK_BUFFER_SIZE];
    for (long run = 0; run < runs; ++run) {
        ::unlink(path.c_str());
        RecordFile file{};
        const double made_at = now();
        int16_t s = rf_create(&file, path.c_str(), work, sizeof work);
        if (s != RF_OK) return fail("rf_create", s);
        const double create = now() - made_at;
        BookRecord book{};
        // Once per run is enough, because each book is later copied into this same struct, whose
        // address does not change.
        Point_Fields_At(&book);
        double adds = 0, ends = 0;
        long stored = 0;
        for (long from = 0; from < books; from += batch) {
            // The last batch may be shorter: 10 books in batches of 4 give 0 to 4, 4 to 8 and 8 to
            // 10.
            const long to = from + batch < books ? from + batch : books;
            // The clock starts before rf_begin_batch, so the adds figure also covers opening the
            // batch and copying each book out of made.
            double t0 = now();
            if ((s = rf_begin_batch(&file)) != RF_OK) return fail("rf_begin_batch", s);
            for (long i = from; i < to; ++i) {
                book = made[static_cast<size_t>(i)];
                s = rf_add(&file, book_fields);
                // A full catalogue is not a failure: the adds stop, but the batch is still ended
                // and timed, so the books already added count in the result.
                if (s == RF_NO_BLOCKS) break;
                if (s != RF_OK) return fail("rf_add", s);
                ++stored;
            }
            double t1 = now();
            if ((s = rf_end_batch(&file)) != RF_OK) return fail("rf_end_batch", s);
            double t2 = now();
            adds += t1 - t0;
            ends += t2 - t1;
            // After a complete batch stored equals to, so a smaller value means the adds stopped
            // early. With batches of 4, stopping at stored 6 while to is 8 ends the run here.
            if (stored < to) break;
        }
        const double t3 = now();
        if ((s = rf_close(&file)) != RF_OK) return fail("rf_close", s);
        const double close = now() - t3;
        // The rate divides the books stored, not those asked for, by the sum of all four times.
        std::printf("run %ld: %ld books, create %.4f s, adds %.4f s, end_batch %.4f s, close %.4f s, %.0f books/s\n",
                    run + 1, stored, create, adds, ends, close, stored / (create + adds + ends + close));
    }
    ::unlink(path.c_str());
    return 0;
}
