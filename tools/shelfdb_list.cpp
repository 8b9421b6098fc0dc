// shelfdb list FILE [--key K]: the books in the order of key K, one line each: the record number and
// the eight fields, separated by tabs, under a heading line.
#include <cstdio>
#include <string>

#include "platform/text/text1252.h"
#include "books/book_csv.h"
#include "books/book_record.h"
#include "tools/shelfdb.h"
#include "tools/shelfdb_books.h"

void shelfdb_print_list_heading() {
    std::printf("Record");
    for (const char* column : BOOK_CSV_COLUMNS) std::printf("\t%s", column);
    std::printf("\n");
}

void shelfdb_print_list_line(int32_t number) {
    std::string line = std::to_string(number);
    for (int i = 0; i < BOOK_FIELDS; ++i) {
        line += '\t';
        const char* text = Book_Field(&current_book, i);
        std::string shown;
        cp1252_to_utf8(text, std::char_traits<char>::length(text), shown);
        // Tabs and line breaks of a comment would break the columns.
        for (char& c : shown)
            if (c == '\t' || c == '\r' || c == '\n') c = ' ';
        line += shown;
    }
    std::printf("%s\n", line.c_str());
}

int shelfdb_list(int argc, char** argv) {
    return shelfdb_walk_books("list", argc, argv, BookWalk{shelfdb_print_list_heading, shelfdb_print_list_line, [] {}});
}
