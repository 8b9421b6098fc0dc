// The book commands of shelfdb: list, import, export, and the book-level part of check. Books are
// read and written through the catalogue's own field table, exactly as the program does.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/rf.h"

// Opens an existing catalogue to read it into `file` with the catalogue's 400-byte work buffer, or,
// for check, with one that holds the longest image the tree can store; the engine status.
int16_t shelfdb_open_books(RecordFile* file, const char* name, bool any_image = false);

// The key number of a --key value (1..7): false after a usage message for anything else.
bool shelfdb_key_value(const char* command, const char* value, int16_t& key);

// What list shares with the others: "COMMAND FILE [--key K]" read from argv, the catalogue opened, `begin`
// called, each book read into current_book in the order of key K and handed to `book` with its record
// number, `end` called once the walk is over (not after a failed read), the file closed. The exit
// code, after the message of whatever failed.
// With `skipped` set, a book whose image cannot be read is handed to it instead (record number, the
// walked key's text, the read's status) and the walk goes on.
struct BookWalk {
    std::function<void()> begin;
    std::function<void(int32_t record)> book;
    std::function<void()> end;
    std::function<void(int32_t record, const std::string& key, int16_t status)> skipped = nullptr;
};
int shelfdb_walk_books(const char* command, int argc, char** argv, const BookWalk& walk);
// The walk alone, for commands that read their own arguments.
int shelfdb_walk_catalogue(const char* file_name, int16_t key, const BookWalk& walk);

// The lines of list (and find): the heading, and one book (current_book) with its record number.
void shelfdb_print_list_heading();
void shelfdb_print_list_line(int32_t record);

struct BookCheck {
    bool catalogue;          // the file holds books: no records, or some written with the book table
    long books;              // images in index 19
    std::string problem;     // the first book-level inconsistency, "" when none
};

// A file whose every record was written with another field table holds no books and is left alone.
// Otherwise: every image's signature, checksum and item walk; every keyed field's entry in its index under the
// record's number; no key entry without its image; no free number in use; next_record above every
// number in use. 0, or the engine status that stopped the walk.
int16_t shelfdb_check_books(RecordFile* file, BookCheck& out);
