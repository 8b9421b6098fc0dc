/*
 * Reads and writes delimited text one row at a time. Csv_Open makes a reader that points at the
 * caller's string, and each Csv_Next_Row goes on from the position and line left by the one
 * before, so the string must outlive the reader and stay unchanged. Csv_Guess_Delimiter needs no
 * reader and can supply the delimiter for Csv_Open.
 */
#include "books/csv.h"

namespace {

// Consumes one line end at `pos` (CRLF, LF or CR); true when there was one.
bool take_line_end(const std::string& t, size_t& pos) {
    if (pos >= t.size()) return false;
    if (t[pos] == '\r') {
        ++pos;
        // CRLF is taken as one line end, so the caller counts it once.
        if (pos < t.size() && t[pos] == '\n') ++pos;
        return true;
    }
    if (t[pos] == '\n') {
        ++pos;
        return true;
    }
    return false;
}

// Skips to just past the end of the current line, counting it.
void skip_line(CsvReader& r) {
    const std::string& t = *r.text;
    while (r.pos < t.size() && !take_line_end(t, r.pos)) ++r.pos;
    ++r.line;
}

}  // namespace

CsvReader Csv_Open(const std::string& text, char delimiter) {
    CsvReader r{&text, 0, 1, delimiter, delimiter == '\t'};
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) r.pos = 3;  // a byte-order mark is not data
    return r;
}

CsvResult Csv_Next_Row(CsvReader& r, std::vector<std::string>& fields, long& row_line) {
    const std::string& t = *r.text;
    fields.clear();
    row_line = r.line;
    // The end is tested only before a row starts: a final line end adds no extra row, while a
    // blank line gives a row with one empty field.
    if (r.pos >= t.size()) return CSV_END;
    std::string field;
    for (;;) {
        if (r.pos < t.size() && t[r.pos] == '"') {
            ++r.pos;
            for (;;) {
                if (r.pos >= t.size()) return CSV_UNTERMINATED;
                const char c = t[r.pos];
                if (c == '"') {
                    if (r.pos + 1 < t.size() && t[r.pos + 1] == '"') {
                        field += '"';
                        r.pos += 2;
                        continue;
                    }
                    ++r.pos;
                    break;
                }
                // Of a CRLF inside quotes only the LF is counted; a lone CR counts by itself.
                if (c == '\n' || (c == '\r' && !(r.pos + 1 < t.size() && t[r.pos + 1] == '\n'))) ++r.line;
                field += c;
                ++r.pos;
            }
            if (r.pos < t.size() && t[r.pos] != r.delimiter && t[r.pos] != '\r' && t[r.pos] != '\n') {
                skip_line(r);
                return CSV_BAD_QUOTE;
            }
        } else {
            while (r.pos < t.size() && t[r.pos] != r.delimiter && t[r.pos] != '\r' && t[r.pos] != '\n') {
                if (t[r.pos] == '"' && !r.bare_quotes) {
                    skip_line(r);
                    return CSV_BAD_QUOTE;
                }
                field += t[r.pos++];
            }
        }
        fields.push_back(field);
        field.clear();
        // A delimiter promises another field even at the end of the text: "a," gives "a" and "".
        if (r.pos < t.size() && t[r.pos] == r.delimiter) {
            ++r.pos;
            continue;
        }
        if (take_line_end(t, r.pos)) ++r.line;
        return CSV_ROW;
    }
}

char Csv_Guess_Delimiter(const std::string& text) {
    const char candidates[] = {'\t', ';', ','};
    int counts[3] = {0, 0, 0};
    bool quoted = false;
    for (const char c : text) {
        // A doubled quote flips the state twice and so leaves it as it was.
        if (c == '"') quoted = !quoted;
        if (quoted) continue;
        if (c == '\r' || c == '\n') break;
        for (int i = 0; i < 3; ++i)
            if (c == candidates[i]) ++counts[i];
    }
    // The comma is the starting choice and must be beaten outright, so it wins a tie; between tab
    // and semicolon a tie goes to the tab.
    int best = 2;
    for (int i = 0; i < 2; ++i)
        if (counts[i] > counts[best]) best = i;
    return candidates[best];
}

void Csv_Append_Row(std::string& out, const std::vector<std::string>& fields, char delimiter) {
    // The closing zero is needed because find_first_of takes this as a C string.
    const char special[] = {delimiter, '"', '\r', '\n', '\0'};
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) out += delimiter;
        const std::string& f = fields[i];
        if (f.find_first_of(special) == std::string::npos) {
            out += f;
            continue;
        }
        out += '"';
        for (const char c : f) {
            if (c == '"') out += '"';
            out += c;
        }
        out += '"';
    }
    out += "\r\n";
}
