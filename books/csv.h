// Comma-separated values as RFC 4180 has them: fields separated by commas, rows ended by CRLF (LF
// and a lone CR are accepted too), a field in double quotes may hold commas, line breaks and doubled
// quotes. Bytes are passed through unchanged; the text's encoding is the caller's business. Another
// delimiter (a tab, a semicolon) may stand for the comma; tab-separated files often leave quotes
// unescaped, so there a quote inside an unquoted field is taken as text.
#pragma once

#include <string>
#include <vector>

enum CsvResult {
    CSV_ROW,            // a row was read
    CSV_END,            // no more rows
    CSV_UNTERMINATED,   // a quoted field runs to the end of the text
    CSV_BAD_QUOTE,      // a quote inside an unquoted field, or text after a closing quote
};

struct CsvReader {
    const std::string* text;
    size_t pos;
    long line;          // physical line of the next row, from 1
    char delimiter;
    bool bare_quotes;   // a quote inside an unquoted field is text (tab-separated files)
};

CsvReader Csv_Open(const std::string& text, char delimiter = ',');

// The delimiter of the first row (outside quotes): a tab, a semicolon or a comma, whichever occurs
// most often; a comma when none does.
char Csv_Guess_Delimiter(const std::string& text);
// Reads the next row into `fields`; `row_line` is the line it starts on. After CSV_BAD_QUOTE the
// reader has skipped to the end of the damaged row, so reading can go on.
CsvResult Csv_Next_Row(CsvReader& reader, std::vector<std::string>& fields, long& row_line);

// Appends one row, quoting a field only when it holds the delimiter, a quote, CR or LF; ends it
// with CRLF.
void Csv_Append_Row(std::string& out, const std::vector<std::string>& fields, char delimiter = ',');
