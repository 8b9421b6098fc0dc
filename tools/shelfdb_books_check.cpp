// The book-level half of shelfdb check: images against the field table, keys against images, free
// numbers and the record counter against the numbers in use.
#include <map>
#include <set>
#include <string>
#include <utility>

#include "platform/text/text1252.h"
#include "books/book_csv.h"
#include "books/book_record.h"
#include "tools/shelfdb_books.h"

namespace {

using Entry = std::pair<std::string, int32_t>;  // key text, record number

// The brackets make an empty value visible: it shows as [].
std::string shown(const std::string& ansi) {
    std::string utf8;
    cp1252_to_utf8(ansi.data(), ansi.size(), utf8);
    return "[" + utf8 + "]";
}

// Every entry of index `index` in index order; the walk's end status replaces `status` when it is a
// failure.
std::set<Entry> entries_of(RecordFile* file, int16_t index, int16_t& status) {
    // Entries compare by key text and then by record number, so two books with the same title
    // remain two entries.
    std::set<Entry> out;
    int16_t r = rf_step(file, index, RF_FIRST);
    for (; r == RF_OK; r = rf_step(file, index, RF_NEXT)) out.emplace(file->op_key, file->current_record);
    if (r != RF_NOT_FOUND) status = r;
    return out;
}

}  // namespace

int16_t shelfdb_check_books(RecordFile* file, BookCheck& out) {
    out.catalogue = true;
    out.books = 0;
    out.problem.clear();
    const auto problem = [&](const std::string& text) {
        // Later problems are dropped, so the order of the checks below decides which one is
        // reported.
        if (out.problem.empty()) out.problem = text;
    };

    // The images, read with the catalogue's own table.
    std::set<int32_t> in_use, unreadable;
    long foreign = 0;
    // One more than BOOK_KEYS, so that an index number serves directly as the subscript; slot 0
    // stays empty.
    std::set<Entry> expected[BOOK_KEYS + 1];
    int16_t status = RF_OK;
    int16_t r = rf_step(file, RF_DATA_INDEX, RF_FIRST);
    for (; r == RF_OK; r = rf_step(file, RF_DATA_INDEX, RF_NEXT)) {
        const int32_t number = file->current_record;
        ++out.books;
        // Recorded before the read, so that an unreadable book's number still counts in the checks
        // of free numbers and next_record.
        in_use.insert(number);
        Point_Fields_At(&current_book);
        const int16_t read = rf_read(file, book_fields);
        if (read != RF_OK) {
            if (read == RF_DICT_MISMATCH) ++foreign;
            unreadable.insert(number);
            problem("book " + std::to_string(number) + ": its image is unreadable: " + rf_status_name(read) +
                    " (" + std::to_string(read) + ")");
            continue;
        }
        for (int k = 1; k <= BOOK_KEYS; ++k) expected[k].emplace(Book_Field(&current_book, k - 1), number);
    }
    if (r != RF_NOT_FOUND) return r;
    // Each foreign image has recorded a problem by now, hence the clear. Three images that all
    // give RF_DICT_MISMATCH mean no catalogue and no problem; with one in three, the first
    // unreadable book is reported. A file without images remains a catalogue.
    if (out.books > 0 && foreign == out.books) {
        out.catalogue = false;
        out.problem.clear();
        return RF_OK;
    }

    for (int16_t k = 1; k <= BOOK_KEYS; ++k) {
        const std::set<Entry> actual = entries_of(file, k, status);
        if (status != RF_OK) return status;
        const std::string column = BOOK_CSV_COLUMNS[k - 1];
        // Missing entries are sought before surplus ones: if the title "Dune" were filed only as
        // "Other", the report would say that Dune has no entry.
        for (const Entry& e : expected[k])
            if (actual.count(e) == 0)
                problem("book " + std::to_string(e.second) + ": its " + column + " " + shown(e.first) +
                        " has no entry in index " + std::to_string(k));
        for (const Entry& e : actual) {
            // The fields of an unreadable book are unknown, so its key entries cannot be judged
            // and are passed over.
            if (expected[k].count(e) != 0 || unreadable.count(e.second) != 0) continue;
            if (in_use.count(e.second) == 0)
                problem("index " + std::to_string(k) + ": the entry " + shown(e.first) + " names record " +
                        std::to_string(e.second) + ", which has no book");
            else
                problem("index " + std::to_string(k) + ": the entry " + shown(e.first) + " of book " +
                        std::to_string(e.second) + " is not its " + column);
        }
    }

    const std::set<Entry> free_numbers = entries_of(file, RF_FREE_INDEX, status);
    if (status != RF_OK) return status;
    for (const Entry& e : free_numbers)
        if (in_use.count(e.second) != 0) problem("free number " + std::to_string(e.second) + " is in use");
    // rbegin gives the largest number in use and needs a set that is not empty. With book 2 the
    // highest, a next_record of 2 is a problem and 3 is not.
    if (!in_use.empty() && file->next_record <= *in_use.rbegin())
        problem("next_record " + std::to_string(file->next_record) + " is not above book " +
                std::to_string(*in_use.rbegin()));
    return RF_OK;
}
