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
#include "books/book_record.h"
#include "books/page_count.h"
#include "tools/shelfdb.h"
#include "tools/shelfdb_books.h"

namespace {

enum Format { FORMAT_CSV, FORMAT_TSV, FORMAT_JSON };

void append_json_string(std::string& out, const std::string& utf8) {
    out += '"';
    for (const char c : utf8) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (u < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", u);
            out += escape;
        } else {
            out += c;
        }
    }
    out += '"';
}

void append_json_book(std::string& out, const BookRecord& book, bool first) {
    const std::vector<std::string> fields = Book_Csv_Fields(book);
    out += first ? "\n  {" : ",\n  {";
    for (int i = 0; i < BOOK_FIELDS; ++i) {
        if (i > 0) out += ", ";
        append_json_string(out, BOOK_CSV_COLUMNS[i]);
        out += ": ";
        if (i == KEY_PAGES - 1) out += std::to_string(Page_Count_Value(book.pages));
        else append_json_string(out, fields[i]);
    }
    out += "}";
}

}  // namespace

int shelfdb_export(int argc, char** argv) {
    if (argc < 1) return shelfdb_usage_error("export takes a catalogue file");
    Format format = FORMAT_CSV;
    bool salvage = false;
    std::vector<char*> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--salvage") == 0) {
            salvage = true;
        } else if (std::strcmp(argv[i], "--format") == 0 && i + 1 < argc) {
            const std::string f = argv[++i];
            if (f == "csv") format = FORMAT_CSV;
            else if (f == "tsv") format = FORMAT_TSV;
            else if (f == "json") format = FORMAT_JSON;
            else return shelfdb_usage_error("export: --format takes csv, tsv or json");
        } else {
            rest.push_back(argv[i]);
        }
    }
    int16_t key = KEY_TITLE;
    if (!shelfdb_key_option("export", static_cast<int>(rest.size()), rest.data(), 1, key)) return SHELFDB_USAGE;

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
                     if (format == FORMAT_JSON) out += "[";
                     else Book_Csv_Append_Header(out, delimiter);
                 },
                 [&](int32_t) {
                     if (format == FORMAT_JSON) append_json_book(out, current_book, first);
                     else Book_Csv_Append(out, current_book, delimiter);
                     first = false;
                     if (out.size() > 1 << 16) flush();
                 },
                 [&] {
                     if (format == FORMAT_JSON) out += first ? "]\n" : "\n]\n";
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
