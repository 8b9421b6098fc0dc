// What every test that needs books shares: a book as the tests write it, and small catalogues made of
// such books through the engine, as the program itself would store them.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "books/book_record.h"
#include "engine/rf.h"

// One book as the tests write it, in record order: title, last name, first name, publisher, subject,
// pages, location, comments. The fields a test leaves out are empty.
struct TestBook {
    TestBook(std::string title_ = "", std::string last_ = "", std::string first_ = "", std::string publisher_ = "",
             std::string subject_ = "", std::string pages_ = "", std::string location_ = "",
             std::string comments_ = "")
        : title(std::move(title_)), last(std::move(last_)), first(std::move(first_)), publisher(std::move(publisher_)),
          subject(std::move(subject_)), pages(std::move(pages_)), location(std::move(location_)),
          comments(std::move(comments_)) {}
    std::string title, last, first, publisher, subject, pages, location, comments;
};

// The book as a record, each field cut to fit like the program's own copies.
inline BookRecord to_record(const TestBook& b) {
    BookRecord r{};
    const std::string* fields[BOOK_FIELDS] = {&b.title,   &b.last,  &b.first,    &b.publisher,
                                              &b.subject, &b.pages, &b.location, &b.comments};
    for (int i = 0; i < BOOK_FIELDS; ++i) std::snprintf(Book_Field(&r, i), Book_Field_Size(i), "%s", fields[i]->c_str());
    return r;
}

inline TestBook from_record(const BookRecord& r) {
    return {Book_Field(&r, 0), Book_Field(&r, 1), Book_Field(&r, 2), Book_Field(&r, 3),
            Book_Field(&r, 4), Book_Field(&r, 5), Book_Field(&r, 6), Book_Field(&r, 7)};
}

inline bool operator==(const TestBook& a, const TestBook& b) {
    return a.title == b.title && a.last == b.last && a.first == b.first && a.publisher == b.publisher && a.subject == b.subject &&
    a.pages == b.pages && a.location == b.location && a.comments == b.comments;
}

inline void PrintTo(const TestBook& b, std::ostream* os) {
    *os << "{" << b.title << "|" << b.last << "|" << b.first << "|" << b.publisher << "|" << b.subject << "|"
        << b.pages << "|" << b.location << "|" << b.comments << "}";
}

// "Book 0001", "Book 0002"...: titles whose order is their number's.
inline std::string numbered_title(int n) {
    char title[24];
    std::snprintf(title, sizeof title, "Book %04d", n);
    return title;
}

// Adds `book` to the open `file` through the field table as it stands; the table points at
// current_book again afterwards, which keeps what it held. The engine's status.
inline int16_t add_test_book(RecordFile* file, const TestBook& book) {
    BookRecord r = to_record(book);
    Point_Fields_At(&r);
    const int16_t status = rf_add(file, book_fields);
    Point_Fields_At(&current_book);
    return status;
}

// Writes a new catalogue `name` of `books` through rf_create and rf_add, closed again; current_book
// is left empty.
inline void make_catalogue(const char* name, const std::vector<TestBook>& books) {
    std::remove(name);
    RecordFile file{};
    char work[BOOK_WORK_BUFFER_SIZE];
    ASSERT_EQ(rf_create(&file, name, work, sizeof work), RF_OK) << name;
    for (const TestBook& book : books) ASSERT_EQ(add_test_book(&file, book), RF_OK) << book.title;
    ASSERT_EQ(rf_close(&file), RF_OK);
    current_book = BookRecord{};
}

// Every book of the open `file` in the order of key `key`, read back through the field table.
inline std::vector<TestBook> read_books(RecordFile* file, int16_t key) {
    std::vector<TestBook> out;
    BookRecord r{};
    Point_Fields_At(&r);
    for (int16_t s = rf_step(file, key, RF_FIRST); s == RF_OK; s = rf_step(file, key, RF_NEXT)) {
        if (rf_read(file, book_fields) != RF_OK) break;
        out.push_back(from_record(r));
    }
    Point_Fields_At(&current_book);
    return out;
}
