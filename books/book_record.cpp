/*
 * Builds and re-aims the one shared table through which the engine's calls reach a book's bytes.
 * Build_Field_Table has to run first, because Point_Fields_At changes nothing but the locations.
 * Whichever record the table was last pointed at is the one the next add, update or read works on.
 */
#include "books/book_record.h"

FieldDesc book_fields[BOOK_FIELDS + 1];
BookRecord current_book;

namespace {

constexpr size_t field_offset[BOOK_FIELDS] = {
    offsetof(BookRecord, title),     offsetof(BookRecord, author_last), offsetof(BookRecord, author_first),
    offsetof(BookRecord, publisher), offsetof(BookRecord, subject),     offsetof(BookRecord, pages),
    offsetof(BookRecord, location),  offsetof(BookRecord, comments),
};
constexpr int16_t field_size[BOOK_FIELDS] = {
    TITLE_SIZE, AUTHOR_LAST_SIZE, AUTHOR_FIRST_SIZE, PUBLISHER_SIZE,
    SUBJECT_SIZE, PAGES_SIZE, LOCATION_SIZE, COMMENTS_SIZE,
};

}  // namespace

void Build_Field_Table() {
    for (int i = 0; i < BOOK_KEYS; ++i)
        book_fields[i] = FieldDesc{'S', 'S', 'D', field_size[i], static_cast<int8_t>(i + 1), nullptr};
    // The comments have index 7, past the keyed fields, so they get key number 0 where the loop
    // would have given 8.
    book_fields[BOOK_KEYS] = FieldDesc{'S', 'N', 'N', COMMENTS_SIZE, 0, nullptr};
    // Point_Fields_At stops before this entry, so its location stays null.
    book_fields[BOOK_FIELDS] = FieldDesc{'E', 'N', 'N', 0, 0, nullptr};
    Point_Fields_At(&current_book);
}

void Point_Fields_At(BookRecord* book) {
    for (int i = 0; i < BOOK_FIELDS; ++i) book_fields[i].location = Book_Field(book, i);
}

char* Book_Field(BookRecord* book, int i) { return reinterpret_cast<char*>(book) + field_offset[i]; }

const char* Book_Field(const BookRecord* book, int i) {
    return reinterpret_cast<const char*>(book) + field_offset[i];
}

int Book_Field_Size(int i) { return field_size[i]; }
