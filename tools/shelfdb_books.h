// The book commands of shelfdb: list, import, export, and the book-level part of check. Books are
// read and written through the catalogue's own field table, exactly as the program does.
#pragma once

#include <cstdint>
#include <string>

#include "engine/rf.h"

// Opens an existing catalogue into `file` with the catalogue's 400-byte work buffer, or, for check,
// with one that holds the longest image the tree can store; the engine status.
int16_t shelfdb_open_books(RecordFile* file, const char* name, bool any_image = false);

// Reads "--key K" (K = 1..7) from argv[first..argc); `key` keeps its default when absent. False
// (after a usage message) for anything it does not know.
bool shelfdb_key_option(const char* command, int argc, char** argv, int first, int16_t& key);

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
