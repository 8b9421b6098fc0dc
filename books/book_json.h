// Books as JSON: an array of objects named by the CSV columns, the page count as a number; and the
// reading of such a file back into rows, so that an import takes our own JSON export as it takes
// our CSV.
#pragma once

#include <string>
#include <vector>

#include "books/book_record.h"

void Book_Json_Begin(std::string& out);
// Appends one book; `first` for the first book of the array.
void Book_Json_Append(std::string& out, const BookRecord& book, bool first);
// Closes the array; `empty` when no book was appended.
void Book_Json_End(std::string& out, bool empty);

// True when `text` (UTF-8) starts, after blanks and a byte-order mark, with a JSON array.
bool Json_Looks_Like_Array(const std::string& text);

// The objects of a JSON array of flat objects as rows: `header` the keys in the order they first
// appear, each row the values in the header's order ("" where an object lacks a key; numbers as
// written, true/false as such, null as ""), `lines` the line each object starts on. False, with
// `error` and its line, when the text is not such an array.
bool Json_To_Rows(const std::string& text, std::vector<std::string>& header,
                  std::vector<std::vector<std::string>>& rows, std::vector<long>& lines, std::string& error,
                  long& error_line);
