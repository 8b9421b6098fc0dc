// shelflog_find_bench: finds by author alone, for profiling the read path. A catalogue of N books (the
// benchmark's books, built in one batch) is opened afresh for each round, as the scale table's finds
// find it, and the same 300 authors (SCALE_FINDS) are looked up, each of their books read.
//
//   shelflog_find_bench --dir DIR [--books N] [--rounds R] [--warm]
//
// Prints the median and best microseconds per find over the rounds, and the books read per find.
// --warm keeps the catalogue open between rounds, so only the first round reads from the disk.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_books.h"
#include "bench/bench_phases.h"
#include "bench/bench_scale.h"
#include "books/book_record.h"
#include "engine/rf.h"

namespace {

double now_us() {
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

int fail(const char* what, int16_t s) {
    std::fprintf(stderr, "shelflog_find_bench: %s returned %d (%s)\n", what, s, rf_status_name(s));
    return 1;
}

char work[BOOK_WORK_BUFFER_SIZE];

int16_t build(const std::string& path, long books) {
    ::unlink(path.c_str());
    RecordFile file{};
    int16_t s = rf_create(&file, path.c_str(), work, sizeof work);
    if (s != RF_OK) return s;
    if ((s = rf_begin_batch(&file)) != RF_OK) return s;
    BookRecord book;
    for (long i = 0; i < books && s == RF_OK; ++i) {
        make_book(BOOK_SEED, static_cast<uint32_t>(i), &book);
        Point_Fields_At(&book);
        s = rf_add(&file, book_fields);
    }
    if (s == RF_OK) s = rf_end_batch(&file);
    const int16_t closed = rf_close(&file);
    return s != RF_OK ? s : closed;
}

// Every book of `author`, read in the author order; returns the books read or a negative status.
long find_author(RecordFile* file, BookRecord* book, const char* author) {
    Point_Fields_At(book);
    long books = 0;
    int16_t s = rf_find(file, KEY_AUTHOR_LAST, author, 'S', RF_FIND_EQUAL);
    for (;; s = rf_step(file, KEY_AUTHOR_LAST, RF_NEXT)) {
        if (s == RF_NOT_FOUND) return books;
        if (s != RF_OK) return -s;
        if ((s = rf_read(file, book_fields)) != RF_OK) return -s;
        if (std::strcmp(book->author_last, author) != 0) return books;
        ++books;
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::string dir;
    long books = 30000, rounds = 20;
    bool warm = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--warm") warm = true;
        else if (i + 1 < argc && a == "--dir") dir = argv[++i];
        else if (i + 1 < argc && a == "--books") books = std::atol(argv[++i]);
        else if (i + 1 < argc && a == "--rounds") rounds = std::atol(argv[++i]);
        else return std::fprintf(stderr, "shelflog_find_bench: unknown option %s\n", argv[i]), 2;
    }
    if (dir.empty() || books <= 0 || rounds <= 0) {
        std::fprintf(stderr, "usage: shelflog_find_bench --dir DIR [--books N] [--rounds R] [--warm]\n");
        return 2;
    }
    Build_Field_Table();
    const std::string path = dir + "/find_bench.db";
    int16_t s = build(path, books);
    if (s != RF_OK) return fail("building the catalogue", s);

    std::vector<std::string> authors;
    BookRecord book;
    for (uint32_t n = 0; n < SCALE_FINDS; ++n) {
        make_book(BOOK_SEED, pick_book(BOOK_SEED, STREAM_SCALE_FIND, n, static_cast<uint32_t>(books)), &book);
        authors.push_back(book.author_last);
    }
    RecordFile file{};
    bool open = false;
    std::vector<double> per_find;
    long read = 0;
    for (long r = 0; r < rounds; ++r) {
        if (!open && (s = rf_open(&file, path.c_str(), work, sizeof work)) != RF_OK) return fail("rf_open", s);
        open = true;
        read = 0;
        const double start = now_us();
        for (const std::string& a : authors) {
            const long n = find_author(&file, &book, a.c_str());
            if (n <= 0) return fail("the find", n == 0 ? static_cast<int16_t>(RF_NOT_FOUND) : static_cast<int16_t>(-n));
            read += n;
        }
        per_find.push_back((now_us() - start) / SCALE_FINDS);
        if (!warm) {
            if ((s = rf_close(&file)) != RF_OK) return fail("rf_close", s);
            open = false;
        }
    }
    if (open && (s = rf_close(&file)) != RF_OK) return fail("rf_close", s);
    ::unlink(path.c_str());
    std::sort(per_find.begin(), per_find.end());
    std::printf("%ld books: %.2f us a find (median of %ld rounds, best %.2f), %.1f books a find%s\n", books,
                per_find[per_find.size() / 2], rounds, per_find.front(), static_cast<double>(read) / SCALE_FINDS,
                warm ? ", warm" : "");
    return 0;
}
