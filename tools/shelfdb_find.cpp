// shelfdb find FILE TEXT [--field F] [--csv]: the books whose fields contain TEXT, compared without
// regard to case (the catalogue's own lower-casing), in title order: as list prints them, or with
// --csv as export writes them. F names one field: a column name of the CSV header ("Author Last"),
// one word of it ("last", "pages"), or a key number 1 to 7 (8 for the comments).
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/text/text1252.h"
#include "books/book_csv.h"
#include "books/book_record.h"
#include "tools/shelfdb.h"
#include "tools/shelfdb_books.h"
#include "tools/shelfdb_options.h"

namespace {

std::string lowered(const char* text, size_t length) {
    std::string s(text, length);
    for (char& c : s) c = static_cast<char>(ansi_lower(static_cast<uint8_t>(c)));
    return s;
}

std::string ascii_lower(const std::string& s) {
    std::string out;
    for (const char c : s) out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The field index (0..7) that `name` names, or -1.
int field_named(const std::string& name) {
    if (name.size() == 1 && name[0] >= '1' && name[0] <= '0' + BOOK_FIELDS) return name[0] - '1';
    const std::string n = ascii_lower(name);
    int found = -1;
    for (int i = 0; i < BOOK_FIELDS; ++i) {
        const std::string column = ascii_lower(BOOK_CSV_COLUMNS[i]);
        if (column == n) return i;
        // One word of a column name, when only one column has it.
        size_t at = column.find(n);
        const bool word = at != std::string::npos && (at == 0 || column[at - 1] == ' ') &&
                          (at + n.size() == column.size() || column[at + n.size()] == ' ');
        if (word) found = found == -1 ? i : -2;
    }
    return found >= 0 ? found : -1;
}

}  // namespace

int shelfdb_find(int argc, char** argv) {
    int field = -1;
    bool csv = false;
    std::vector<char*> operands;
    int rc = SHELFDB_OK;
    const auto take = [&](int id, const char* value) {
        if (id == 'c') {
            csv = true;
            return true;
        }
        field = field_named(value);
        if (field >= 0) return true;
        char message[200];
        std::snprintf(message, sizeof message,
                      "find: --field takes a field name (Title, Author Last, ...) or number 1 to 8, not '%.60s'", value);
        shelfdb_usage_error(message);
        return false;
    };
    if (!shelfdb_options("find", argc, argv, {{"field", true, 'f'}, {"csv", false, 'c'}}, take, operands, rc))
        return rc;
    if (operands.size() < 2) return shelfdb_usage_error("find takes a catalogue file and a text");
    if (operands.size() > 2) return shelfdb_expect_arguments("find", static_cast<int>(operands.size()), 2);
    argv = operands.data();
    int unmapped = 0;
    const std::string text = utf8_to_cp1252(argv[1], unmapped);
    const std::string wanted = lowered(text.data(), text.size());
    const auto matches = [&] {
        for (int i = 0; i < BOOK_FIELDS; ++i) {
            if (field >= 0 && i != field) continue;
            const char* f = Book_Field(&current_book, i);
            if (lowered(f, strnlen(f, static_cast<size_t>(Book_Field_Size(i)))).find(wanted) != std::string::npos)
                return true;
        }
        return false;
    };
    std::string out;
    long found = 0;
    const int walked = shelfdb_walk_catalogue(argv[0], KEY_TITLE,
                                  BookWalk{[&] {
                                               if (csv) Book_Csv_Append_Header(out);
                                               else shelfdb_print_list_heading();
                                           },
                                           [&](int32_t record) {
                                               if (!matches()) return;
                                               ++found;
                                               if (!csv) return shelfdb_print_list_line(record);
                                               Book_Csv_Append(out, current_book);
                                               std::fwrite(out.data(), 1, out.size(), stdout);
                                               out.clear();
                                           },
                                           [&] { std::fwrite(out.data(), 1, out.size(), stdout); }});
    // As grep does: 1 when no book matches, so that a script can tell.
    if (walked == SHELFDB_OK && found == 0) return SHELFDB_FAILED;
    return walked;
}
