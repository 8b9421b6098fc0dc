// shelfdb export FILE [--key K]: every book as CSV on standard output, in the order of key K.
#include <cstdio>
#include <string>

#include "books/book_csv.h"
#include "books/book_record.h"
#include "tools/shelfdb.h"
#include "tools/shelfdb_books.h"

int shelfdb_export(int argc, char** argv) {
    std::string out;
    return shelfdb_walk_books("export", argc, argv,
                              BookWalk{[&] { Book_Csv_Append_Header(out); },
                                       [&](int32_t) {
                                           Book_Csv_Append(out, current_book);
                                           if (out.size() > 1 << 16) {
                                               std::fwrite(out.data(), 1, out.size(), stdout);
                                               out.clear();
                                           }
                                       },
                                       [&] { std::fwrite(out.data(), 1, out.size(), stdout); }});
}
