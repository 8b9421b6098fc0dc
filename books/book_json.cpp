/*
 * Writes books as a JSON array of flat objects and reads such an array back into a header and
 * rows. For output the caller runs Book_Json_Begin, one Book_Json_Append per book and
 * Book_Json_End; these keep no state, so `first` and `empty` alone decide where commas and line
 * breaks go. For input Json_To_Rows drives a Parser, a cursor that moves forward through the text,
 * counts lines and keeps the first error. Values stay text throughout, and keys become columns as
 * they turn up.
 */
#include "books/book_json.h"

#include <cctype>
#include <cstdio>
#include <map>

#include "books/book_csv.h"
#include "books/page_count.h"
#include "platform/text/text1252.h"

namespace {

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

// Holds a position and a line count over text it does not own, so the text must outlive the
// parser.
class Parser {
public:
    explicit Parser(const std::string& t) : t_(t) {
        if (t_.compare(0, 3, "\xEF\xBB\xBF") == 0) at_ = 3;
    }
    long line() const { return line_; }
    // Keeps the first reason given, so the precise one from string() or scalar() survives the
    // general one its caller adds. Returning false lets a caller fail in one statement.
    bool fail(const std::string& why) {
        if (error_.empty()) error_ = why;
        return false;
    }
    const std::string& error() const { return error_; }

    void blanks() {
        while (at_ < t_.size() && (t_[at_] == ' ' || t_[at_] == '\t' || t_[at_] == '\r' || t_[at_] == '\n')) {
            if (t_[at_] == '\n') ++line_;
            ++at_;
        }
    }
    // Skips blanks even when `c` is not there, so after a miss line() is the line of the character
    // that did not fit.
    bool take(char c) {
        blanks();
        if (at_ < t_.size() && t_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }
    bool at_end() {
        blanks();
        return at_ >= t_.size();
    }
    // Copies up to the closing quote and resolves escapes. Raw line breaks are accepted and
    // counted, which keeps later line numbers right.
    bool string(std::string& out) {
        out.clear();
        if (!take('"')) return fail("a text in double quotes was expected");
        for (;;) {
            if (at_ >= t_.size()) return fail("a text is never closed");
            const char c = t_[at_++];
            if (c == '"') return true;
            if (c == '\n') ++line_;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (at_ >= t_.size()) return fail("a text is never closed");
            const char e = t_[at_++];
            switch (e) {
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'u': {
                    unsigned long u = 0;
                    if (!hex4(u)) return fail("a \\u escape needs four hex digits");
                    if (u >= 0xD800 && u <= 0xDBFF && t_.compare(at_, 2, "\\u") == 0) {
                        at_ += 2;
                        unsigned long low = 0;
                        if (!hex4(low)) return fail("a \\u escape needs four hex digits");
                        u = low >= 0xDC00 && low <= 0xDFFF ? 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00) : 0xFFFD;
                    } else if (u >= 0xD800 && u <= 0xDFFF) {
                        u = 0xFFFD;
                    }
                    append_utf8(out, u);
                    break;
                }
                default: out += e; break;  // \" \\ \/
            }
        }
    }
    // A string, a number, true, false or null, as text.
    bool scalar(std::string& out) {
        // A nested { or [ matches nothing below, leaves `out` empty and fails, which is what keeps
        // the objects flat.
        blanks();
        if (at_ < t_.size() && t_[at_] == '"') return string(out);
        out.clear();
        while (at_ < t_.size() && (std::isalnum(static_cast<unsigned char>(t_[at_])) || t_[at_] == '-' ||
                                   t_[at_] == '+' || t_[at_] == '.'))
            out += t_[at_++];
        if (out.empty()) return fail("a value was expected");
        // Only the bare word gets here; a quoted "null" has already returned as text.
        if (out == "null") out.clear();
        return true;
    }

private:
    // Shifts four digits into `u`, which the caller must set to 0 first.
    bool hex4(unsigned long& u) {
        if (at_ + 4 > t_.size()) return false;
        for (int i = 0; i < 4; ++i) {
            const char c = t_[at_++];
            u <<= 4;
            if (c >= '0' && c <= '9') u |= static_cast<unsigned long>(c - '0');
            else if (c >= 'a' && c <= 'f') u |= static_cast<unsigned long>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F') u |= static_cast<unsigned long>(c - 'A' + 10);
            else return false;
        }
        return true;
    }
    const std::string& t_;
    size_t at_ = 0;
    long line_ = 1;
    std::string error_;
};

}  // namespace

void Book_Json_Begin(std::string& out) { out += "["; }

void Book_Json_Append(std::string& out, const BookRecord& book, bool first) {
    const std::vector<std::string> fields = Book_Csv_Fields(book);
    out += first ? "\n  {" : ",\n  {";
    for (int i = 0; i < BOOK_FIELDS; ++i) {
        if (i > 0) out += ", ";
        append_json_string(out, BOOK_CSV_COLUMNS[i]);
        out += ": ";
        // Goes out unquoted and through a number, because JSON allows no leading zeros such as
        // those of a stored 0412.
        if (i == KEY_PAGES - 1) out += std::to_string(Page_Count_Value(book.pages));
        else append_json_string(out, fields[i]);
    }
    out += "}";
}

// An empty array closes on the same line, as []; otherwise the last object still needs its line
// break.
void Book_Json_End(std::string& out, bool empty) { out += empty ? "]\n" : "\n]\n"; }

bool Json_Looks_Like_Array(const std::string& text) {
    // Only the opening bracket is checked; the rest may still fail in Json_To_Rows.
    size_t at = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    return at < text.size() && text[at] == '[';
}

bool Json_To_Rows(const std::string& text, std::vector<std::string>& header,
                  std::vector<std::vector<std::string>>& rows, std::vector<long>& lines, std::string& error,
                  long& error_line) {
    header.clear();
    rows.clear();
    lines.clear();
    Parser p(text);
    std::map<std::string, size_t> columns;
    // Used for every failure, so the error text and its line are set together. Rows read before it
    // stay in the output.
    const auto failed = [&](const char* why) {
        p.fail(why);
        error = "not a JSON array of books: " + p.error();
        error_line = p.line();
        return false;
    };
    if (!p.take('[')) return failed("it does not start with [");
    if (!p.take(']')) {
        do {
            if (!p.take('{')) return failed("a book in { } was expected");
            // Taken right after the brace, before blanks inside the object can move the line on.
            lines.push_back(p.line());
            std::vector<std::string> row(header.size());
            if (!p.take('}')) {
                do {
                    std::string key, value;
                    if (!p.string(key)) return failed("a name in double quotes was expected");
                    if (!p.take(':')) return failed("a : was expected after a name");
                    if (!p.scalar(value)) return failed("a value was expected");
                    auto found = columns.find(key);
                    if (found == columns.end()) {
                        // The column number is the header's size before the push, so it matches
                        // the key's place in the header.
                        found = columns.emplace(key, header.size()).first;
                        header.push_back(key);
                    }
                    // A key repeated within one object overwrites its earlier value.
                    if (row.size() <= found->second) row.resize(found->second + 1);
                    row[found->second] = value;
                } while (p.take(','));
                if (!p.take('}')) return failed("a , or } was expected");
            }
            rows.push_back(std::move(row));
        } while (p.take(','));
        if (!p.take(']')) return failed("a , or ] was expected");
    }
    if (!p.at_end()) return failed("there is more after the closing ]");
    // Rows read before a late key appeared are shorter. For [{"a":1},{"b":2,"a":3}] the header is
    // a, b; the first row grows from "1" to "1", "" and the second is "3", "2".
    for (auto& row : rows) row.resize(header.size());
    return true;
}
