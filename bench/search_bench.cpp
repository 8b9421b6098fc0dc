// shelflog_search_bench: what a typed letter of QuickSearch and a statistics tally cost, on
// catalogues of 10,000 and 70,000 books and one filled to capacity.
//
//   shelflog_search_bench [--dir DIR] [--books N]... [--capacity-books N] [--cache-blocks N]
//
// --cache-blocks bounds the engine's block cache as the program does (rf_set_cache_blocks), so
// that the figures are the program's; without it the engine's default cache is used.
//
// QuickSearch: titles of the catalogue are typed letter by letter; each letter is one find of the
// first title at or after the text and the position of that entry in the title order (rf_rank),
// as the program does. Statistics: every distinct value of one key counted, by a find of the first
// key after each value and the difference of the two positions, as the statistics dialogs tally.
// Prints the median and worst per letter and the time of each tally, cold (just opened) and warm.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_books.h"
#include "books/book_record.h"
#include "engine/rf.h"
#include "engine/rf_cache.h"
#include "engine/rf_rank.h"

namespace {

constexpr uint64_t SEED = 20230101;
constexpr uint64_t STREAM_TYPED = 41;
constexpr int TYPED_TITLES = 200;

double now_ms() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

char work[BOOK_WORK_BUFFER_SIZE];

bool build(const std::string& path, uint32_t books, uint32_t* stored) {
    ::unlink(path.c_str());
    RecordFile file{};
    if (rf_create(&file, path.c_str(), work, sizeof work) != RF_OK) return false;
    Build_Field_Table();
    BookRecord book{};
    Point_Fields_At(&book);
    *stored = 0;
    rf_begin_batch(&file);
    for (uint32_t i = 0; i < books; ++i) {
        make_book(SEED, i, &book);
        const int16_t r = rf_add(&file, book_fields);
        if (r == RF_NO_BLOCKS) break;   // full: a catalogue at capacity
        if (r == RF_OK) ++*stored;
        if (i % 500 == 499) {
            rf_end_batch(&file);
            rf_begin_batch(&file);
        }
    }
    rf_end_batch(&file);
    return rf_close(&file) == RF_OK;
}

struct LetterCost {
    double median = 0, worst = 0;
};

LetterCost type_titles(RecordFile* file, uint32_t books) {
    std::vector<double> costs;
    BookRecord book{};
    for (int n = 0; n < TYPED_TITLES; ++n) {
        make_book(SEED, pick_book(SEED, STREAM_TYPED, static_cast<uint32_t>(n), books), &book);
        const std::string title = book.title;
        for (size_t k = 1; k <= title.size() && k <= 12; ++k) {
            const std::string typed = title.substr(0, k);
            const double start = now_ms();
            const int16_t found = rf_find(file, KEY_TITLE, typed.c_str(), 'S', RF_FIND_AT_OR_AFTER);
            int32_t at = -1;
            if (found == RF_OK || found == RF_FOUND_GREATER) rf_rank(file, KEY_TITLE, &at);
            costs.push_back(now_ms() - start);
        }
    }
    std::sort(costs.begin(), costs.end());
    return {costs[costs.size() / 2], costs.back()};
}

// The values of `key` and their books, as the statistics dialogs count them: the number of values.
long tally(RecordFile* file, int16_t key, BookRecord* book) {
    int32_t total = 0;
    if (rf_count(file, key, &total) != RF_OK) return -1;
    if (rf_step(file, key, RF_FIRST) != RF_OK || rf_read(file, book_fields) != RF_OK) return -1;
    long values = 0;
    for (;;) {
        const std::string after = std::string(Book_Field(book, key - 1)) + '\x01';
        const int16_t found = rf_find(file, key, after.c_str(), 'S', RF_FIND_AT_OR_AFTER);
        int32_t next = total;
        if (found == RF_OK || found == RF_FOUND_GREATER) {
            if (rf_rank(file, key, &next) != RF_OK) return -1;
        }
        ++values;
        if (next >= total) return values;
        if (rf_read(file, book_fields) != RF_OK) return -1;
    }
}

void measure(const std::string& path, const char* label, uint32_t books) {
    RecordFile file{};
    if (rf_open(&file, path.c_str(), work, sizeof work) != RF_OK) {
        std::fprintf(stderr, "shelflog_search_bench: cannot open %s\n", path.c_str());
        return;
    }
    BookRecord book{};
    Point_Fields_At(&book);
    const LetterCost cold = type_titles(&file, books);
    const LetterCost warm = type_titles(&file, books);
    std::printf("%-9s %7u books  quicksearch per letter: median %.3f ms, worst %.3f ms (cold); median %.3f ms, worst %.3f ms (warm)\n",
                label, books, cold.median, cold.worst, warm.median, warm.worst);
    const struct { int16_t key; const char* name; } keys[] = {
        {KEY_AUTHOR_LAST, "last name"}, {KEY_AUTHOR_FIRST, "first name"}, {KEY_PUBLISHER, "publisher"},
        {KEY_SUBJECT, "subject"}, {KEY_LOCATION, "location"}};
    for (const auto& k : keys) {
        const double start = now_ms();
        const long values = tally(&file, k.key, &book);
        std::printf("%-9s %7u books  statistics by %-10s %6ld values in %7.2f ms\n", label, books, k.name, values,
                    now_ms() - start);
    }
    rf_close(&file);
}

}  // namespace

int main(int argc, char** argv) {
    std::string dir = "build-bench/work";
    std::vector<uint32_t> sizes;
    uint32_t capacity_books = 130000;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--dir" && i + 1 < argc) dir = argv[++i];
        else if (a == "--books" && i + 1 < argc) sizes.push_back(static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 10)));
        else if (a == "--capacity-books" && i + 1 < argc) capacity_books = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 10));
        else if (a == "--cache-blocks" && i + 1 < argc) {
            if (rf_set_cache_blocks(static_cast<int32_t>(std::strtol(argv[++i], nullptr, 10))) < 0) return 2;
        } else {
            std::fprintf(stderr,
                         "usage: shelflog_search_bench [--dir DIR] [--books N]... [--capacity-books N] [--cache-blocks N]\n");
            return 2;
        }
    }
    if (sizes.empty()) sizes = {10000, 70000};
    for (const uint32_t n : sizes) {
        const std::string path = dir + "/search-" + std::to_string(n) + ".db";
        uint32_t stored = 0;
        if (!build(path, n, &stored)) return 1;
        measure(path, "", stored);
        ::unlink(path.c_str());
    }
    // As many books as the catalogue holds.
    const std::string path = dir + "/search-capacity.db";
    uint32_t stored = 0;
    if (!build(path, capacity_books, &stored)) return 1;
    measure(path, "capacity", stored);
    ::unlink(path.c_str());
    return 0;
}
