/*
 * Converts books between rows of UTF-8 fields and fixed-width Windows-1252 records. On the way in,
 * Book_From_Csv takes the fields in record order, converts each one, checks the page count, then
 * refuses, cuts or copies the text into a local record that reaches the caller at the very end. On
 * the way out, Book_Csv_Fields converts a record back and Csv_Append_Row writes the row. The
 * column names serve the header, its recognition and the messages alike.
 */
#include "books/book_csv.h"

#include <cstring>

#include "platform/text/text1252.h"
#include "books/csv.h"
#include "books/import_text.h"
#include "books/page_count.h"
#include "books/title_case.h"

// The index of a name is also the index given to Book_Field, so the order here must stay the
// record's.
const char* const BOOK_CSV_COLUMNS[BOOK_FIELDS] = {
    "Title", "Author Last", "Author First", "Publisher", "Subject", "Total Pages", "Location", "Comments",
};

namespace {

// Field indices count from 0 and lie one below the key number.
constexpr int PAGES_FIELD = KEY_PAGES - 1;

// The text is already Windows-1252 here while messages are UTF-8, so it is converted back.
std::string quoted(const std::string& ansi) {
    std::string utf8;
    cp1252_to_utf8(ansi.data(), ansi.size(), utf8);
    return "[" + utf8 + "]";
}

}  // namespace

bool Book_Csv_Is_Header(const std::vector<std::string>& fields) {
    if (fields.size() != BOOK_FIELDS) return false;
    for (int i = 0; i < BOOK_FIELDS; ++i)
        if (fields[i] != BOOK_CSV_COLUMNS[i]) return false;
    return true;
}

BookImportResult Book_From_Csv(const std::vector<std::string>& fields, const BookImportOptions& options,
                               BookRecord& book) {
    BookImportResult result{};
    result.refused = false;
    if (fields.size() != BOOK_FIELDS) {
        result.refused = true;
        result.error = std::to_string(fields.size()) + " fields, expected " + std::to_string(BOOK_FIELDS);
        return result;
    }
    constexpr int COMMENTS_FIELD = BOOK_FIELDS - 1;
    BookRecord built;
    // The copies below write no terminator; these zeros end the texts and pad the fields.
    std::memset(&built, 0, sizeof built);
    std::string overflow;  // whole texts of cut fields, for the comments
    // Comments come last, so `overflow` is complete when their turn comes.
    for (int i = 0; i < BOOK_FIELDS; ++i) {
        const std::string column = BOOK_CSV_COLUMNS[i];
        int latin = 0, unmapped = 0;
        // Transliteration has to come first: whatever it leaves outside the set becomes "?".
        // Widths are then counted in Windows-1252 bytes.
        std::string text = utf8_to_cp1252(Transliterate_For_1252(fields[i], latin), unmapped);
        if (latin > 0) {
            result.transliterated += latin;
            result.warnings.push_back(column + ": " + std::to_string(latin) +
                                      " character(s) Windows-1252 cannot hold written as their Latin letters");
        }
        if (unmapped > 0 && i == 0) result.unmapped_title = true;
        if (unmapped > 0)
            result.warnings.push_back(column + ": " + std::to_string(unmapped) +
                                      " character(s) Windows-1252 cannot hold became \"?\"");
        char* dest = Book_Field(&built, i);
        const size_t room = static_cast<size_t>(Book_Field_Size(i) - 1);

        if (i == PAGES_FIELD && !options.raw) {
            // The check reads the whole text, so its length never matters; its result always fits.
            char pages[PAGES_SIZE] = {};
            // `continue` moves on to the next field, past the width check; a `break` leads to the
            // refusal below.
            switch (Normalise_Page_Count(text.c_str(), pages)) {
                case PAGES_OK: std::memcpy(dest, pages, PAGES_SIZE); continue;
                case PAGES_ALPHABETIC: result.error = column + " " + quoted(text) + " contains a letter"; break;
                case PAGES_TOO_LARGE: result.error = column + " " + quoted(text) + " is above 9999"; break;
                case PAGES_TOO_SMALL: result.error = column + " " + quoted(text) + " is below 0"; break;
            }
            result.refused = true;
            return result;
        }
        result.whole[i] = text;
        // Overflow goes in front, so if the comments are cut in turn, the comments given are the
        // first to lose text.
        if (i == COMMENTS_FIELD && !overflow.empty()) text = text.empty() ? overflow : overflow + "; " + text;
        if (text.size() > room) {
            const std::string what = column + ": " + std::to_string(text.size()) + " characters, ";
            if (!options.truncate && !options.overflow_to_comments) {
                result.refused = true;
                result.error = what + "longer than " + std::to_string(room);
                return result;
            }
            const bool kept = options.overflow_to_comments && i != COMMENTS_FIELD;
            if (kept) overflow += (overflow.empty() ? "" : "; ") + column + ": " + text;
            result.truncated = true;
            // The whole text is kept, so the field can end at the last word that fits.
            size_t cut = room;
            // text[room] is the first byte that does not fit; a blank there means a word ends
            // exactly at the edge. Otherwise, with room 40, a last blank at 25 cuts there, but one
            // at 12 is ignored and the word is split at 40.
            if (kept && text[room] != ' ') {
                const size_t space = text.rfind(' ', room);
                if (space != std::string::npos && space >= room / 2) cut = space;
            }
            text.resize(cut);
            // A cut between two words leaves no blank; after a word, no dangling "&" or comma either.
            const std::string dangling = kept ? " &,;:-/" : " ";
            while (!text.empty() && dangling.find(text.back()) != std::string::npos) text.pop_back();
            result.warnings.push_back(what + "cut to " + std::to_string(text.size()) +
                                      (kept ? ", the whole text kept in the comments" : ""));
        }
        std::memcpy(dest, text.data(), text.size());
        // Runs after the cut, on the text as it will be stored.
        if (!options.raw) Title_Case(dest);
    }
    // The one write to the caller's record; the refusals above return before it, leaving `book` as
    // it was.
    book = built;
    return result;
}

void Book_Csv_Append_Header(std::string& out, char delimiter) {
    Csv_Append_Row(out, std::vector<std::string>(BOOK_CSV_COLUMNS, BOOK_CSV_COLUMNS + BOOK_FIELDS), delimiter);
}

std::vector<std::string> Book_Csv_Fields(const BookRecord& book) {
    std::vector<std::string> row(BOOK_FIELDS);
    for (int i = 0; i < BOOK_FIELDS; ++i) {
        const char* text = Book_Field(&book, i);
        // strnlen stops at the field's width, so a field filled to its last byte is not read
        // beyond its end.
        cp1252_to_utf8(text, strnlen(text, static_cast<size_t>(Book_Field_Size(i))), row[i]);
    }
    return row;
}

void Book_Csv_Append(std::string& out, const BookRecord& book, char delimiter) {
    Csv_Append_Row(out, Book_Csv_Fields(book), delimiter);
}
