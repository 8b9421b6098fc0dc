// Comma-separated values as RFC 4180 has them: fields separated by commas, rows ended by CRLF (LF
// and a lone CR are accepted too), a field in double quotes may hold commas, line breaks and doubled
// quotes. Bytes are passed through unchanged; the text's encoding is the caller's business. Another
// delimiter (a tab, a semicolon) may stand for the comma.
//
// Real files are less tidy than the RFC, so a quote counts only where it starts a well-formed quoted
// field (one whose closing quote ends the field): a quote inside a field, a field whose closing quote
// is followed by more text ("Surely You're Joking": Adventures) and a quote that is never closed are
// text. Files of programs that never quote are read with quoting off: every quote is text.
#pragma once

#include <string>
#include <vector>

enum CsvResult {
    CSV_ROW,            // a row was read
    CSV_END,            // no more rows
};

struct CsvReader {
    const std::string* text;
    size_t pos;
    long line;          // physical line of the next row, from 1
    char delimiter;
    bool quotes;        // a field may be quoted; false: every quote is text
    long row_breaks;    // line breaks inside quoted fields of the row last read
    // Set when a read looked at the end of the text: a text that is only the beginning of a file
    // (books/import_stream.h) must then grow and the row be read again.
    bool reached_end = false;
};

CsvReader Csv_Open(const std::string& text, char delimiter = ',');

// The delimiter of the first row (outside quotes): a tab, a semicolon or a comma, whichever occurs
// most often; a comma when none does. `reached_end`, when given, is set when the first row ran to
// the end of the text.
char Csv_Guess_Delimiter(const std::string& text, bool* reached_end = nullptr);
// Reads the next row into `fields`; `row_line` is the line it starts on.
CsvResult Csv_Next_Row(CsvReader& reader, std::vector<std::string>& fields, long& row_line);

// Appends one row, quoting a field only when it holds the delimiter, a quote, CR or LF; ends it
// with CRLF.
void Csv_Append_Row(std::string& out, const std::vector<std::string>& fields, char delimiter = ',');
