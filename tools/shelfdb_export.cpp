// shelfdb export FILE [--key K]: every book as CSV on standard output, in the order of key K.
#include <cstdio>
#include <string>

#include "catalogue/book_csv.h"
#include "catalogue/book_record.h"
#include "tools/shelfdb.h"
#include "tools/shelfdb_books.h"

int shelfdb_export(int argc, char** argv) {
    if (argc < 1) return shelfdb_usage_error("export takes a catalogue file");
    int16_t key = KEY_TITLE;
    if (!shelfdb_key_option("export", argc, argv, 1, key)) return SHELFDB_USAGE;
    RecordFile file{};
    const int16_t opened = shelfdb_open_books(&file, argv[0]);
    if (opened != RF_OK) return shelfdb_fail("open", argv[0], opened);

    std::string out;
    Book_Csv_Append_Header(out);
    int16_t r = rf_step(&file, key, RF_FIRST);
    for (; r == RF_OK; r = rf_step(&file, key, RF_NEXT)) {
        Point_Fields_At(&current_book);
        const int16_t read = rf_read(&file, book_fields);
        if (read != RF_OK) {
            rf_close(&file);
            return shelfdb_fail("read a book of", argv[0], read);
        }
        Book_Csv_Append(out, current_book);
        if (out.size() > 1 << 16) {
            std::fwrite(out.data(), 1, out.size(), stdout);
            out.clear();
        }
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    const int16_t closed = rf_close(&file);
    if (r != RF_NOT_FOUND) return shelfdb_fail("walk", argv[0], r);
    if (closed != RF_OK) return shelfdb_fail("close", argv[0], closed);
    return SHELFDB_OK;
}
