#include "books/csv.h"

#include <utility>

namespace {

// True when `at` is past the end of the reader's text, which the reader notes.
bool past_end(CsvReader& r, size_t at) {
    if (at < r.text->size()) return false;
    r.reached_end = true;
    return true;
}

// Consumes one line end at `pos` (CRLF, LF or CR); true when there was one.
bool take_line_end(CsvReader& r, size_t& pos) {
    const std::string& t = *r.text;
    if (past_end(r, pos)) return false;
    if (t[pos] == '\r') {
        ++pos;
        if (!past_end(r, pos) && t[pos] == '\n') ++pos;
        return true;
    }
    if (t[pos] == '\n') {
        ++pos;
        return true;
    }
    return false;
}

bool ends_field(CsvReader& r, size_t at) {
    const std::string& t = *r.text;
    return past_end(r, at) || t[at] == r.delimiter || t[at] == '\r' || t[at] == '\n';
}

// Reads the quoted field whose opening quote is at r.pos into `field`: true, with r.pos after its
// closing quote, when that quote ends the field; false (r untouched) when the field is not well formed.
bool quoted_field(CsvReader& r, std::string& field, long& breaks) {
    const std::string& t = *r.text;
    size_t at = r.pos + 1;
    std::string text;
    long lines = 0;
    for (;;) {
        if (past_end(r, at)) return false;
        const char c = t[at];
        if (c == '"') {
            if (!past_end(r, at + 1) && t[at + 1] == '"') {
                text += '"';
                at += 2;
                continue;
            }
            if (!ends_field(r, at + 1)) return false;
            r.pos = at + 1;
            r.line += lines;
            breaks += lines;
            field = std::move(text);
            return true;
        }
        if (c == '\n' || (c == '\r' && !(!past_end(r, at + 1) && t[at + 1] == '\n'))) ++lines;
        text += c;
        ++at;
    }
}

}  // namespace

CsvReader Csv_Open(const std::string& text, char delimiter) {
    CsvReader r{&text, 0, 1, delimiter, true, 0};
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) r.pos = 3;  // a byte-order mark is not data
    return r;
}

CsvResult Csv_Next_Row(CsvReader& r, std::vector<std::string>& fields, long& row_line) {
    const std::string& t = *r.text;
    fields.clear();
    row_line = r.line;
    r.row_breaks = 0;
    if (past_end(r, r.pos)) return CSV_END;
    std::string field;
    for (;;) {
        if (!(r.quotes && !past_end(r, r.pos) && t[r.pos] == '"' && quoted_field(r, field, r.row_breaks)))
            while (!ends_field(r, r.pos)) field += t[r.pos++];
        fields.push_back(field);
        field.clear();
        if (!past_end(r, r.pos) && t[r.pos] == r.delimiter) {
            ++r.pos;
            continue;
        }
        if (take_line_end(r, r.pos)) ++r.line;
        return CSV_ROW;
    }
}

char Csv_Guess_Delimiter(const std::string& text, bool* reached_end) {
    const char candidates[] = {'\t', ';', ','};
    int counts[3] = {0, 0, 0};
    bool quoted = false;
    bool ended = true;
    for (const char c : text) {
        if (c == '"') quoted = !quoted;
        if (quoted) continue;
        if (c == '\r' || c == '\n') {
            ended = false;
            break;
        }
        for (int i = 0; i < 3; ++i)
            if (c == candidates[i]) ++counts[i];
    }
    if (reached_end != nullptr) *reached_end = ended;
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
