// shelfdb list FILE [--key K]: the books in the order of key K, one line each: the record number and
// the eight fields, separated by tabs, under a heading line.
#include <cstdio>
#include <string>

#include "catalogue/ansi_text.h"
#include "catalogue/book_csv.h"
#include "catalogue/book_record.h"
#include "tools/shelfdb.h"
#include "tools/shelfdb_books.h"

int shelfdb_list(int argc, char** argv) {
    if (argc < 1) return shelfdb_usage_error("list takes a catalogue file");
    int16_t key = KEY_TITLE;
    if (!shelfdb_key_option("list", argc, argv, 1, key)) return SHELFDB_USAGE;
    RecordFile file{};
    const int16_t opened = shelfdb_open_books(&file, argv[0]);
    if (opened != RF_OK) return shelfdb_fail("open", argv[0], opened);

    std::printf("Record");
    for (const char* column : BOOK_CSV_COLUMNS) std::printf("\t%s", column);
    std::printf("\n");
    int16_t r = rf_step(&file, key, RF_FIRST);
    for (; r == RF_OK; r = rf_step(&file, key, RF_NEXT)) {
        const int32_t number = file.current_record;
        Point_Fields_At(&current_book);
        const int16_t read = rf_read(&file, book_fields);
        if (read != RF_OK) {
            rf_close(&file);
            return shelfdb_fail("read a book of", argv[0], read);
        }
        std::string line = std::to_string(number);
        for (int i = 0; i < BOOK_FIELDS; ++i) {
            line += '\t';
            const char* text = Book_Field(&current_book, i);
            std::string shown;
            Ansi_To_Utf8(text, std::char_traits<char>::length(text), shown);
            // Tabs and line breaks of a comment would break the columns.
            for (char& c : shown)
                if (c == '\t' || c == '\r' || c == '\n') c = ' ';
            line += shown;
        }
        std::printf("%s\n", line.c_str());
    }
    const int16_t closed = rf_close(&file);
    if (r != RF_NOT_FOUND) return shelfdb_fail("walk", argv[0], r);
    if (closed != RF_OK) return shelfdb_fail("close", argv[0], closed);
    return SHELFDB_OK;
}
