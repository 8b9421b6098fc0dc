// The book record, the field table that describes it to the engine, and the one shared book buffer.
//
// BookRecord, 323 bytes, eight zero-terminated Windows-1252 texts one after another:
//   offset  width  field          key number
//     0      41    title          1 KEY_TITLE
//    41      16    author_last    2 KEY_AUTHOR_LAST
//    57      16    author_first   3 KEY_AUTHOR_FIRST
//    73      16    publisher      4 KEY_PUBLISHER
//    89      26    subject        5 KEY_SUBJECT
//   115       6    pages          6 KEY_PAGES  ("%04d": 0000..9999)
//   121      26    location       7 KEY_LOCATION
//   147     176    comments       not keyed
// The field table's letters and key numbers make the signature stored with every record, so they are
// part of the file format and must never change.
#pragma once

#include <cstddef>

#include "engine/rf.h"

constexpr int TITLE_SIZE = 41;
constexpr int AUTHOR_LAST_SIZE = 16;
constexpr int AUTHOR_FIRST_SIZE = 16;
constexpr int PUBLISHER_SIZE = 16;
constexpr int SUBJECT_SIZE = 26;
constexpr int PAGES_SIZE = 6;
constexpr int PAGES_DIGITS = 4;          // a page count as typed and stored: "%04d"
constexpr int LOCATION_SIZE = 26;
constexpr int COMMENTS_SIZE = 176;

struct BookRecord {
    char title[TITLE_SIZE];
    char author_last[AUTHOR_LAST_SIZE];
    char author_first[AUTHOR_FIRST_SIZE];
    char publisher[PUBLISHER_SIZE];
    char subject[SUBJECT_SIZE];
    char pages[PAGES_SIZE];
    char location[LOCATION_SIZE];
    char comments[COMMENTS_SIZE];
};

static_assert(sizeof(BookRecord) == 323);
static_assert(offsetof(BookRecord, author_last) == 41);
static_assert(offsetof(BookRecord, author_first) == 57);
static_assert(offsetof(BookRecord, publisher) == 73);
static_assert(offsetof(BookRecord, subject) == 89);
static_assert(offsetof(BookRecord, pages) == 115);
static_assert(offsetof(BookRecord, location) == 121);
static_assert(offsetof(BookRecord, comments) == 147);

// Key numbers of the seven indexed fields; field entry n - 1 of book_fields holds key number n.
enum : int16_t {
    KEY_TITLE = 1,
    KEY_AUTHOR_LAST = 2,
    KEY_AUTHOR_FIRST = 3,
    KEY_PUBLISHER = 4,
    KEY_SUBJECT = 5,
    KEY_PAGES = 6,
    KEY_LOCATION = 7,
};
constexpr int BOOK_KEYS = 7;
constexpr int BOOK_FIELDS = 8;                     // text fields, the comments last
constexpr int BOOK_WORK_BUFFER_SIZE = 400;         // packed-record buffer handed to the engine

// Eight field entries and the end marker.
extern FieldDesc book_fields[BOOK_FIELDS + 1];
extern BookRecord current_book;

// Fills book_fields (letters, lengths, key numbers, locations in current_book, end marker).
void Build_Field_Table();
// Points the eight field locations at `book`; nothing else in the table changes.
void Point_Fields_At(BookRecord* book);

// Field i (0..7) of `book` and its width in bytes, in record order.
char* Book_Field(BookRecord* book, int i);
const char* Book_Field(const BookRecord* book, int i);
int Book_Field_Size(int i);
