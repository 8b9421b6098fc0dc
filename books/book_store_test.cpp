// The book catalogue through the nine engine operations against an in-memory model: the seven
// indexes (equal keys in record-number order), the free record numbers and the books themselves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "books/book_record.h"

namespace {

using Entry = std::pair<std::string, int32_t>;

// The expected state after each operation. Indexes are sorted afresh from the books on each
// request instead of being maintained, so the model has no index upkeep of its own to get wrong.
struct Model {
    std::map<int32_t, BookRecord> books;
    std::set<int32_t> free_numbers;
    int32_t next_record = 1;

    int32_t take_number() {
        // Freed numbers are used again, lowest first, before a new one is handed out: with 2 and 5
        // free and next_record at 9, three adds get 2, 5 and 9.
        if (free_numbers.empty()) return next_record++;
        const int32_t n = *free_numbers.begin();
        free_numbers.erase(free_numbers.begin());
        return n;
    }
    // `key` is a key number from 1 to 7, hence key - 1 for the field. Pairs sort by text and then
    // by record number, which puts equal keys in record-number order.
    std::vector<Entry> index(int key) const {
        std::vector<Entry> out;
        for (const auto& [n, b] : books) out.emplace_back(Book_Field(&b, key - 1), n);
        std::sort(out.begin(), out.end());  // std::string orders by unsigned bytes, as the engine does
        return out;
    }
    // rf_find's result and current record for `text` in `mode`.
    std::pair<int16_t, int32_t> find(int key, const std::string& text, int16_t mode) const {
        const std::vector<Entry> e = index(key);
        // Record numbers start at 1, so {text, 0} sorts before every entry with that text, and the
        // search lands on the first of several equal keys.
        const auto at = std::lower_bound(e.begin(), e.end(), Entry{text, 0});
        // 1 means an exact match, 2 that `at` is the first greater entry, and -1 that no entry is
        // equal or greater.
        const int r = at == e.end() ? -1 : at->first == text ? 1 : 2;
        // The entry just before `at` is the last one whose text is smaller than the text sought,
        // even when there are several exact matches.
        const auto prev = [&]() -> std::pair<int16_t, int32_t> {
            if (at == e.begin()) return {RF_NOT_FOUND, -1};
            return {RF_OK, std::prev(at)->second};
        };
        switch (mode) {
            case RF_FIND_EQUAL: return r == 1 ? std::pair<int16_t, int32_t>{RF_OK, at->second} : std::pair<int16_t, int32_t>{RF_NOT_FOUND, -1};
            case RF_FIND_AFTER:
                // After an exact match this moves on by one entry, not by one distinct text: with
                // two books titled "Emma", a search for "Emma" gives the second of them.
                if (r == 1) return std::next(at) == e.end() ? std::pair<int16_t, int32_t>{RF_NOT_FOUND, -1}
                                                            : std::pair<int16_t, int32_t>{RF_OK, std::next(at)->second};
                return r == 2 ? std::pair<int16_t, int32_t>{RF_OK, at->second} : std::pair<int16_t, int32_t>{RF_NOT_FOUND, -1};
            case RF_FIND_AT_OR_AFTER:
                if (r == -1) return {RF_NOT_FOUND, -1};
                // The record is the same either way; only the result code tells an exact match
                // from a greater one.
                return {r == 1 ? RF_OK : RF_FOUND_GREATER, at->second};
            case RF_FIND_BEFORE: return prev();
            // An exact match wins; otherwise the nearest smaller entry is given as
            // RF_FOUND_LESSER. With keys "Emma" and "Zed", a search for "It" gives "Emma".
            default: {
                if (r == 1) return {RF_OK, at->second};
                const auto p = prev();
                return p.first == RF_OK ? std::pair<int16_t, int32_t>{RF_FOUND_LESSER, p.second} : p;
            }
        }
    }
};

// Gives each test an empty database file, a filled field table pointing at current_book, and a
// model that starts out empty as well.
class BookStore : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's own name makes the file name, so tests of this fixture don't touch each
        // other's files.
        name = std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".db";
        // An interrupted run may have left its file behind, and the record numbers expected here
        // start from an empty one.
        std::remove(name.c_str());
        Build_Field_Table();
        ASSERT_EQ(rf_create(&file, name.c_str(), work, sizeof work), RF_OK);
    }
    void TearDown() override {
        // The file is closed before it is removed, since some platforms refuse to delete an open
        // file.
        rf_close(&file);
        std::remove(name.c_str());
    }

    std::string pick(const std::vector<std::string>& pool) { return pool[rng() % pool.size()]; }
    BookRecord random_book() {
        // The pools are small so that equal keys turn up often. They mix upper case, lower case
        // and bytes above 0x7F to exercise the sort order, and the 40-character title fills its
        // field up to the terminator.
        static const std::vector<std::string> titles = {"Dune", "Emma", "It", "The Hobbit", "Ulysses",
                                                        "\xC9mile", "apple", "Zed", std::string(40, 'T')};
        static const std::vector<std::string> names = {"Austen", "King", "Le Guin", "O'Brien", "McDonald",
                                                       "", "\xD6stlund", std::string(15, 'N')};
        static const std::vector<std::string> places = {"Shelf 1", "Shelf 2", "Attic", "", "Dad's"};
        BookRecord b;
        // Clears the comments for the case where none are set below, and gives the bytes behind
        // each terminator a defined value.
        std::memset(&b, 0, sizeof b);
        std::strcpy(b.title, pick(titles).c_str());
        std::strcpy(b.author_last, pick(names).c_str());
        std::strcpy(b.author_first, pick(names).c_str());
        std::strcpy(b.publisher, pick(places).c_str());
        // The subject field has 26 bytes, so the 40-character title is cut to 25 and a terminator.
        std::strcpy(b.subject, pick(titles).substr(0, 25).c_str());
        // The remainder is taken before the multiplication, so the result is "0000", "0450" or
        // "0900".
        std::snprintf(b.pages, sizeof b.pages, "%04u", static_cast<unsigned>(rng() % 3 * 450));
        std::strcpy(b.location, pick(places).c_str());
        // At most 175 of the 176 bytes are filled; the zero left by the memset ends the text.
        if (rng() % 2) std::memset(b.comments, 'c', rng() % 176);
        return b;
    }
    // Makes record `n` current: its title's first entry, then along its equal titles.
    bool position_on(int32_t n) {
        if (rf_find(&file, KEY_TITLE, model.books[n].title, 'S', RF_FIND_EQUAL) != RF_OK) return false;
        // The walk could run on past the equal titles to the end of the index, where rf_step
        // fails. The guard also stops a walk that goes round in circles; 2000 is more than the
        // 1500 books the random test could ever add.
        for (int guard = 0; guard < 2000 && file.current_record != n; ++guard)
            if (rf_step(&file, KEY_TITLE, RF_NEXT) != RF_OK) return false;
        return file.current_record == n;
    }
    void expect_book(int32_t n, const char* where) {
        BookRecord got;
        // With a non-zero fill, a field that rf_read leaves unwritten shows up as a difference
        // instead of passing for an empty string.
        std::memset(&got, 0x55, sizeof got);
        Point_Fields_At(&got);
        ASSERT_EQ(rf_read(&file, book_fields), RF_OK) << where << " record " << n;
        // `got` is about to go out of scope, and the shared table must not keep pointing into it.
        Point_Fields_At(&current_book);
        for (int f = 0; f < BOOK_FIELDS; ++f)
            EXPECT_STREQ(Book_Field(&got, f), Book_Field(&model.books[n], f)) << where << " record " << n << " field " << f;
    }
    // Compares the whole file with the model: the seven key indexes in both directions, then the
    // free numbers, then the record numbers with the content of each book.
    void verify(int batch) {
        for (int16_t key = 1; key <= BOOK_KEYS; ++key) {
            std::vector<Entry> forward, backward;
            BookRecord row;
            Point_Fields_At(&row);
            for (int16_t r = rf_step(&file, key, RF_FIRST); r == RF_OK; r = rf_step(&file, key, RF_NEXT)) {
                ASSERT_EQ(rf_read(&file, book_fields), RF_OK);
                // The key text comes from the record just read, so an index entry that leads to
                // the wrong record is caught along with a wrong order.
                forward.emplace_back(Book_Field(&row, key - 1), file.current_record);
            }
            for (int16_t r = rf_step(&file, key, RF_LAST); r == RF_OK; r = rf_step(&file, key, RF_PREV)) {
                ASSERT_EQ(rf_read(&file, book_fields), RF_OK);
                backward.emplace_back(Book_Field(&row, key - 1), file.current_record);
            }
            Point_Fields_At(&current_book);
            const std::vector<Entry> expected = model.index(key);
            EXPECT_EQ(forward, expected) << "batch " << batch << " key " << key;
            // Reversed, the backward walk must equal the same list, including the order among
            // equal keys.
            std::reverse(backward.begin(), backward.end());
            EXPECT_EQ(backward, expected) << "batch " << batch << " key " << key << " backwards";
        }
        std::vector<int32_t> free_numbers, numbers;
        // The walk ends on whatever result is not RF_OK; one that breaks off early is caught by
        // the list comparison below.
        for (int16_t r = rf_step(&file, RF_FREE_INDEX, RF_FIRST); r == RF_OK; r = rf_step(&file, RF_FREE_INDEX, RF_NEXT))
            free_numbers.push_back(file.current_record);
        for (int16_t r = rf_step(&file, RF_DATA_INDEX, RF_FIRST); r == RF_OK; r = rf_step(&file, RF_DATA_INDEX, RF_NEXT)) {
            numbers.push_back(file.current_record);
            // Reads the record the walk stands on, so the RF_NEXT that follows relies on a read
            // leaving the position alone.
            expect_book(file.current_record, "walk");
        }
        EXPECT_EQ(free_numbers, std::vector<int32_t>(model.free_numbers.begin(), model.free_numbers.end()))
            << "batch " << batch;
        std::vector<int32_t> live;
        // The map iterates in ascending record number, the order expected of the data index.
        for (const auto& b : model.books) live.push_back(b.first);
        EXPECT_EQ(numbers, live) << "batch " << batch;
    }

    std::string name;
    RecordFile file{};
    char work[BOOK_WORK_BUFFER_SIZE] = {};
    // The fixed seed repeats the same operations on each run, so a failure can be reproduced.
    std::mt19937 rng{20261220};
    Model model;
};

}  // namespace

// Runs 1500 operations: of 20 draws, 9 add, 4 update, 4 delete and 3 search. Adds outnumber
// deletes, so the catalogue grows to well over the 100 books required at the end.
TEST_F(BookStore, RandomOperationsMatchTheModel) {
    for (int batch = 0; batch < 30; ++batch) {
        for (int step = 0; step < 50; ++step) {
            const unsigned op = rng() % 20;
            // With no books there is nothing to update, delete or find, and the remainder by
            // books.size() below would divide by zero.
            if (op < 9 || model.books.empty()) {
                current_book = random_book();
                Point_Fields_At(&current_book);
                const int32_t expected = model.take_number();
                ASSERT_EQ(rf_add(&file, book_fields), RF_OK);
                ASSERT_EQ(file.current_record, expected) << "batch " << batch;
                model.books[expected] = current_book;
                continue;
            }
            auto it = model.books.begin();
            std::advance(it, static_cast<long>(rng() % model.books.size()));
            const int32_t n = it->first;
            if (op < 13) {
                // rf_update and rf_delete work on the current record, so the chosen book is made
                // current first.
                ASSERT_TRUE(position_on(n)) << n;
                BookRecord changed = model.books[n];
                const BookRecord fresh = random_book();
                // Change one, several or none of the fields.
                for (int f = 0; f < BOOK_FIELDS; ++f)
                    if (rng() % 3 == 0)
                        std::memcpy(Book_Field(&changed, f), Book_Field(&fresh, f), static_cast<size_t>(Book_Field_Size(f)));
                current_book = changed;
                Point_Fields_At(&current_book);
                ASSERT_EQ(rf_update(&file, book_fields), RF_OK);
                EXPECT_EQ(file.current_record, n);
                model.books[n] = changed;
            } else if (op < 17) {
                ASSERT_TRUE(position_on(n)) << n;
                Point_Fields_At(&current_book);
                ASSERT_EQ(rf_delete(&file, book_fields), RF_OK);
                // A delete leaves no current record, which is why nothing may be read or updated
                // until the next find, step or add.
                EXPECT_EQ(file.current_record, -1);
                model.books.erase(n);
                model.free_numbers.insert(n);
            } else {
                const int16_t key = static_cast<int16_t>(1 + rng() % BOOK_KEYS);
                std::string text = Book_Field(&it->second, key - 1);
                // Half of the searches use a text that exists. The others use a prefix of it,
                // possibly empty and possibly with an "m" added, to land between, before or behind
                // the stored keys.
                if (rng() % 2) text = text.substr(0, rng() % (text.size() + 1)) + (rng() % 2 ? "m" : "");
                const int16_t mode = static_cast<int16_t>(1 + rng() % 5);
                const auto [result, record] = model.find(key, text, mode);
                ASSERT_EQ(rf_find(&file, key, text.c_str(), 'S', mode), result)
                    << "key " << key << " [" << text << "] mode " << mode;
                ASSERT_EQ(file.current_record, record) << "key " << key << " [" << text << "] mode " << mode;
                // A failed search leaves no current record to read.
                if (record != -1) expect_book(record, "find");
            }
        }
        verify(batch);
        if (batch % 10 == 9) {
            // After batches 9 and 19 the run goes on with the reopened file, so anything that did
            // not reach the disk shows in the next verify.
            ASSERT_EQ(rf_close(&file), RF_OK);
            ASSERT_EQ(rf_open(&file, name.c_str(), work, sizeof work), RF_OK);
        }
    }
    EXPECT_GT(model.books.size(), 100u);
}

TEST_F(BookStore, BookEdges) {
    // An empty book reads back as eight empty strings; empty comments are left out of the image.
    std::memset(&current_book, 0, sizeof current_book);
    Point_Fields_At(&current_book);
    ASSERT_EQ(rf_add(&file, book_fields), RF_OK);
    BookRecord got;
    // The fill makes sure that the empty strings checked below were written by rf_read.
    std::memset(&got, 'x', sizeof got);
    Point_Fields_At(&got);
    ASSERT_EQ(rf_read(&file, book_fields), RF_OK);
    for (int f = 0; f < BOOK_FIELDS; ++f) EXPECT_STREQ(Book_Field(&got, f), "") << f;

    // Every field full: the largest image fits the 400-byte buffer.
    for (int f = 0; f < BOOK_FIELDS; ++f) {
        // Field f is filled with its own letter, 'a' to 'h', one byte short of its width; the
        // terminators come from the memset at the top of the test.
        std::memset(Book_Field(&current_book, f), 'a' + f, static_cast<size_t>(Book_Field_Size(f) - 1));
    }
    Point_Fields_At(&current_book);
    ASSERT_EQ(rf_add(&file, book_fields), RF_OK);
    ASSERT_EQ(rf_read(&file, book_fields), RF_OK);
    EXPECT_EQ(std::string(current_book.title), std::string(40, 'a'));
    EXPECT_EQ(std::string(current_book.comments), std::string(175, 'h'));
    current_book.title[40] = 'a';  // 41 characters run into the next field
    EXPECT_EQ(rf_add(&file, book_fields), RF_STRING_TOO_LONG);

    // Page counts order by their four digits.
    std::memset(&current_book, 0, sizeof current_book);
    std::strcpy(current_book.pages, "0100");
    // The book with "0100" becomes record 3, since the add refused above must not use up a number;
    // "0099" then becomes record 4.
    ASSERT_EQ(rf_add(&file, book_fields), RF_OK);
    std::strcpy(current_book.pages, "0099");
    ASSERT_EQ(rf_add(&file, book_fields), RF_OK);
    ASSERT_EQ(rf_find(&file, KEY_PAGES, "0099", 'S', RF_FIND_EQUAL), RF_OK);
    EXPECT_EQ(file.current_record, 4);
    // The next greater page text is "0100", so the walk goes from record 4 back to record 3: the
    // text decides, not the order of adding.
    ASSERT_EQ(rf_step(&file, KEY_PAGES, RF_NEXT), RF_OK);
    EXPECT_EQ(file.current_record, 3);
}
