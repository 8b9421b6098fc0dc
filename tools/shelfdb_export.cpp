// shelfdb export FILE [--key K] [--format csv|tsv|json] [--salvage]: every book on standard output, in the order
// of key K: CSV (our import's own form, the default), tab-separated values, or a JSON array of
// objects named by the CSV columns, with the page count as a number. With --salvage a book that
// cannot be read is skipped and named on standard error instead of ending the export (exit 1 then).
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/text/text1252.h"
#include "books/book_csv.h"
#include "books/book_json.h"
#include "books/book_record.h"
#include "tools/shelfdb.h"
#include "tools/shelfdb_books.h"
#include "tools/shelfdb_options.h"

namespace {

enum Format { FORMAT_CSV, FORMAT_TSV, FORMAT_JSON };

}  // namespace

int shelfdb_export(int argc, char** argv) {
    Format format = FORMAT_CSV;
    bool salvage = false;
    int16_t key = KEY_TITLE;
    std::vector<char*> operands;
    int rc = SHELFDB_OK;
    const auto take = [&](int id, const char* value) {
        if (id == 'k') return shelfdb_key_value("export", value, key);
        if (id == 's') {
            salvage = true;
            return true;
        }
        const std::string f = value;
        if (f == "csv") format = FORMAT_CSV;
        else if (f == "tsv") format = FORMAT_TSV;
        else if (f == "json") format = FORMAT_JSON;
        else return shelfdb_usage_error("export: --format takes csv, tsv or json") == SHELFDB_OK;
        return true;
    };
    if (!shelfdb_options("export", argc, argv, {{"key", true, 'k'}, {"format", true, 'f'}, {"salvage", false, 's'}},
                         take, operands, rc))
        return rc;
    if (operands.empty()) return shelfdb_usage_error("export takes a catalogue file");
    if (operands.size() > 1) return shelfdb_expect_arguments("export", static_cast<int>(operands.size()), 1);
    argv = operands.data();

    const char delimiter = format == FORMAT_TSV ? '\t' : ',';
    std::string out;
    bool first = true;
    // The output goes out in chunks; once a write has failed (a full disk), nothing more is tried
    // and the failure is reported when the command ends.
    const auto flush = [&] {
        if (!std::ferror(stdout)) std::fwrite(out.data(), 1, out.size(), stdout);
        out.clear();
    };
    long skipped = 0;
    BookWalk walk{[&] {
                     if (format == FORMAT_JSON) Book_Json_Begin(out);
                     else Book_Csv_Append_Header(out, delimiter);
                 },
                 [&](int32_t) {
                     if (format == FORMAT_JSON) Book_Json_Append(out, current_book, first);
                     else Book_Csv_Append(out, current_book, delimiter);
                     first = false;
                     if (out.size() > 1 << 16) flush();
                 },
                 [&] {
                     if (format == FORMAT_JSON) Book_Json_End(out, first);
                     flush();
                 }};
    // --salvage: a book that cannot be read is named on standard error and left out; the books
    // around it are exported all the same.
    if (salvage)
        walk.skipped = [&](int32_t record, const std::string& key_text, int16_t status) {
            std::string shown;
            cp1252_to_utf8(key_text.data(), key_text.size(), shown);
            std::fprintf(stderr, "shelfdb: export %s: skipped record %ld (%s \"%s\"): %s (%d)\n", argv[0],
                         static_cast<long>(record), BOOK_CSV_COLUMNS[key - 1], shown.c_str(), rf_status_name(status),
                         status);
            ++skipped;
        };
    const int walked = shelfdb_walk_catalogue(argv[0], key, walk);
    // A walk that stopped at a book it could not read still hands out the books before it; the
    // exit status says the export is incomplete.
    if (walked != SHELFDB_OK) flush();
    if (walked != SHELFDB_OK || skipped == 0) return walked;
    std::fprintf(stderr, "shelfdb: export %s: %ld unreadable book%s skipped\n", argv[0], skipped, skipped == 1 ? "" : "s");
    return SHELFDB_FAILED;
}
