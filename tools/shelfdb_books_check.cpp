// The book-level half of shelfdb check: images against the field table, keys against images, free
// numbers and the record counter against the numbers in use.
#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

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

uint64_t mix(uint64_t x) {
    x += 0x9e3779b97f4a7c15ull;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    return x ^ (x >> 31);
}

// A fingerprint of a set of entries that does not depend on their order: the count and two sums of
// independent 64-bit hashes of each entry. The entries the books call for and those an index holds
// are summed as they come, in whatever order, in constant memory; only when the fingerprints differ
// are the two sides gathered to name the first difference.
struct Fingerprint {
    long count = 0;
    uint64_t sum = 0, other = 0;
    void add(const char* text, int32_t number) {
        uint64_t h = 1469598103934665603ull;  // FNV-1a over the text, then the number
        for (const char* c = text; *c; ++c) h = (h ^ static_cast<uint8_t>(*c)) * 1099511628211ull;
        h = mix(h ^ static_cast<uint32_t>(number));
        ++count;
        sum += h;
        other += mix(h ^ 0x5bd1e9955bd1e995ull);
    }
    bool operator==(const Fingerprint& o) const { return count == o.count && sum == o.sum && other == o.other; }
};

bool contains(const std::vector<int32_t>& sorted, int32_t number) {
    return std::binary_search(sorted.begin(), sorted.end(), number);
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

// The entries of key k that the readable books call for.
std::set<Entry> expected_of(RecordFile* file, int16_t k, const std::vector<int32_t>& unreadable, int16_t& status) {
    std::set<Entry> out;
    int16_t r = rf_step(file, RF_DATA_INDEX, RF_FIRST);
    for (; r == RF_OK; r = rf_step(file, RF_DATA_INDEX, RF_NEXT)) {
        const int32_t number = file->current_record;
        if (contains(unreadable, number)) continue;
        Point_Fields_At(&current_book);
        if (rf_read(file, book_fields) == RF_OK) out.emplace(Book_Field(&current_book, k - 1), number);
    }
    if (r != RF_NOT_FOUND) status = r;
    return out;
}

// The first difference between what the books call for in index k and what it holds.
template <typename Problem>
int16_t name_difference(RecordFile* file, int16_t k, const std::vector<int32_t>& in_use,
                        const std::vector<int32_t>& unreadable, Problem problem) {
    int16_t status = RF_OK;
    const std::set<Entry> expected = expected_of(file, k, unreadable, status);
    if (status != RF_OK) return status;
    const std::set<Entry> actual = entries_of(file, k, status);
    if (status != RF_OK) return status;
    const std::string column = BOOK_CSV_COLUMNS[k - 1];
    for (const Entry& e : expected)
        if (actual.count(e) == 0)
            problem("book " + std::to_string(e.second) + ": its " + column + " " + shown(e.first) +
                    " has no entry in index " + std::to_string(k));
    for (const Entry& e : actual) {
        if (expected.count(e) != 0 || contains(unreadable, e.second)) continue;
        if (!contains(in_use, e.second))
            problem("index " + std::to_string(k) + ": the entry " + shown(e.first) + " names record " +
                    std::to_string(e.second) + ", which has no book");
        else
            problem("index " + std::to_string(k) + ": the entry " + shown(e.first) + " of book " +
                    std::to_string(e.second) + " is not its " + column);
    }
    return RF_OK;
}

}  // namespace

int16_t shelfdb_check_books(RecordFile* file, BookCheck& out) {
    out.catalogue = true;
    out.books = 0;
    out.problem.clear();
    const auto problem = [&](const std::string& text) {
        if (out.problem.empty()) out.problem = text;
    };

    // The images, read with the catalogue's own table. Only record numbers are kept (a few bytes a
    // book); the keys they call for go into one fingerprint per index.
    std::vector<int32_t> in_use, unreadable;
    long foreign = 0;
    Fingerprint expected[BOOK_KEYS + 1];
    int16_t r = rf_step(file, RF_DATA_INDEX, RF_FIRST);
    for (; r == RF_OK; r = rf_step(file, RF_DATA_INDEX, RF_NEXT)) {
        const int32_t number = file->current_record;
        ++out.books;
        in_use.push_back(number);
        Point_Fields_At(&current_book);
        const int16_t read = rf_read(file, book_fields);
        if (read != RF_OK) {
            if (read == RF_DICT_MISMATCH) ++foreign;
            unreadable.push_back(number);
            problem("book " + std::to_string(number) + ": its image is unreadable: " + rf_status_name(read) +
                    " (" + std::to_string(read) + ")");
            continue;
        }
        for (int k = 1; k <= BOOK_KEYS; ++k) expected[k].add(Book_Field(&current_book, k - 1), number);
    }
    if (r != RF_NOT_FOUND) return r;
    if (out.books > 0 && foreign == out.books) {
        out.catalogue = false;
        out.problem.clear();
        return RF_OK;
    }
    std::sort(in_use.begin(), in_use.end());
    std::sort(unreadable.begin(), unreadable.end());

    for (int16_t k = 1; k <= BOOK_KEYS; ++k) {
        Fingerprint actual;
        r = rf_step(file, k, RF_FIRST);
        for (; r == RF_OK; r = rf_step(file, k, RF_NEXT))
            if (!contains(unreadable, file->current_record)) actual.add(file->op_key, file->current_record);
        if (r != RF_NOT_FOUND) return r;
        if (actual == expected[k] || !out.problem.empty()) continue;
        const int16_t named = name_difference(file, k, in_use, unreadable, problem);
        if (named != RF_OK) return named;
    }

    r = rf_step(file, RF_FREE_INDEX, RF_FIRST);
    for (; r == RF_OK; r = rf_step(file, RF_FREE_INDEX, RF_NEXT))
        if (contains(in_use, file->current_record))
            problem("free number " + std::to_string(file->current_record) + " is in use");
    if (r != RF_NOT_FOUND) return r;
    if (!in_use.empty() && file->next_record <= in_use.back())
        problem("next_record " + std::to_string(file->next_record) + " is not above book " +
                std::to_string(in_use.back()));
    return RF_OK;
}
