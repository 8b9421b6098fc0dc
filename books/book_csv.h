// Books as CSV rows: the header, one book to a row in record order, UTF-8 text.
#pragma once

#include <string>
#include <vector>

#include "books/book_record.h"

// Column names of the header row, in record order.
extern const char* const BOOK_CSV_COLUMNS[BOOK_FIELDS];

struct BookImportOptions {
    bool truncate;   // cut an over-long field (with a warning) instead of refusing the row
    bool raw;        // store the texts as given: no Title_Case, no page-count check
    // Cut an over-long field and keep its whole text in the comments, ahead of the comments given
    // ("Title: <whole title>; <comments>"), as far as the comments' width allows; the field is then
    // cut after its last word that fits (when that keeps half of the field or more).
    bool overflow_to_comments = false;
};

struct BookImportResult {
    bool refused;                       // the row must not be stored; `error` says why
    std::string error;
    std::vector<std::string> warnings;  // characters replaced by '?', fields cut
    bool truncated = false;             // some field was cut to its width
    int transliterated = 0;             // characters written as their Latin letters
    bool unmapped_title = false;        // the title held characters that became '?'
    std::string whole[BOOK_FIELDS];     // each field's whole text in Windows-1252, before any cut and
                                        // before capitalisation
};

// True when `fields` is exactly the header row.
bool Book_Csv_Is_Header(const std::vector<std::string>& fields);

// Builds `book` from one row of eight UTF-8 fields, normalised as the Add dialog normalises typed
// text unless options.raw: Title_Case on every field but the page count, and the page-count check.
// A letter Windows-1252 cannot hold is written as its Latin letters where it has them, else
// becomes '?' (with a warning each). A field longer than its width
// refuses the row unless options.truncate or options.overflow_to_comments. `book` is fully written
// (all fields zero-padded) whenever the row is not refused.
BookImportResult Book_From_Csv(const std::vector<std::string>& fields, const BookImportOptions& options,
                               BookRecord& book);

// Appends the header row / one book as a row (page counts as stored), fields separated by `delimiter`.
void Book_Csv_Append_Header(std::string& out, char delimiter = ',');
void Book_Csv_Append(std::string& out, const BookRecord& book, char delimiter = ',');
// The eight fields of `book` as UTF-8 texts, in record order.
std::vector<std::string> Book_Csv_Fields(const BookRecord& book);
