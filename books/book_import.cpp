/*
 * Turns the rows of book files from several programs into the eight texts of a record. A source is
 * found by name or by its signature columns in the header; its mapping table, or the user's own
 * map text, is then resolved against that header into an ImportPlan of column indexes. Import_Row
 * applies the plan to one data row at a time, so a plan fits only files with the header it was
 * made for. Order matters throughout: parts keep the order of the table or map, and for a field
 * other than the comments the first part with text wins. Nothing is remembered between calls; the
 * plan belongs to the caller.
 */
#include "books/book_import.h"

#include <cctype>

#include "books/book_csv.h"

namespace {

// Positions in record order. They index the result of Import_Row and must agree with the order of
// BOOK_CSV_COLUMNS, whose index Import_Plan_From_Map uses as the field number.
constexpr int TITLE = 0, LAST = 1, FIRST = 2, PUBLISHER = 3, SUBJECT = 4, PAGES = 5, LOCATION = 6, COMMENTS = 7;

// Our own export: every field from the column of its name.
constexpr ColumnMapping shelflog_mappings[] = {
    {TITLE, "Title", RULE_TEXT, nullptr},         {LAST, "Author Last", RULE_TEXT, nullptr},
    {FIRST, "Author First", RULE_TEXT, nullptr},  {PUBLISHER, "Publisher", RULE_TEXT, nullptr},
    {SUBJECT, "Subject", RULE_TEXT, nullptr},     {PAGES, "Total Pages", RULE_TEXT, nullptr},
    {LOCATION, "Location", RULE_TEXT, nullptr},   {COMMENTS, "Comments", RULE_TEXT, nullptr},
};

// A Goodreads library export. "Author l-f" is "Last, First"; "Author" ("First Last") stands in when
// it is empty. The shelves a book is on are its subject; Goodreads knows no location.
constexpr ColumnMapping goodreads_mappings[] = {
    {TITLE, "Title", RULE_TEXT, nullptr},
    {LAST, "Author l-f", RULE_LAST_NAME, nullptr},
    {LAST, "Author", RULE_LAST_NAME, nullptr},
    {FIRST, "Author l-f", RULE_FIRST_NAME, nullptr},
    {FIRST, "Author", RULE_FIRST_NAME, nullptr},
    {PUBLISHER, "Publisher", RULE_TEXT, nullptr},
    {SUBJECT, "Bookshelves", RULE_TEXT, nullptr},
    {PAGES, "Number of Pages", RULE_TEXT, nullptr},
    {COMMENTS, "ISBN13", RULE_ISBN, "ISBN13"},
    {COMMENTS, "Year Published", RULE_TEXT, "Year"},
};

// A LibraryThing export (tab-separated). "Publication" reads "Publisher (Year), Edition"; the
// collections a book is in say where it is.
constexpr ColumnMapping librarything_mappings[] = {
    {TITLE, "Title", RULE_TEXT, nullptr},
    {LAST, "Primary Author", RULE_LAST_NAME, nullptr},
    {FIRST, "Primary Author", RULE_FIRST_NAME, nullptr},
    {PUBLISHER, "Publication", RULE_BEFORE_PAREN, nullptr},
    {SUBJECT, "Tags", RULE_TEXT, nullptr},
    {PAGES, "Page Count", RULE_TEXT, nullptr},
    {LOCATION, "Collections", RULE_TEXT, nullptr},
    {COMMENTS, "ISBN", RULE_ISBN, "ISBN"},
    {COMMENTS, "Date", RULE_TEXT, "Year"},
    {COMMENTS, "Comment", RULE_TEXT, nullptr},
};

// A calibre catalogue. "author_sort" is "Last, First" ("authors", "First Last", stands in when it is
// empty); the comments are HTML. A page count comes from a "#pages" column when the library has one.
constexpr ColumnMapping calibre_mappings[] = {
    {TITLE, "title", RULE_TEXT, nullptr},
    {LAST, "author_sort", RULE_LAST_NAME, nullptr},
    {LAST, "authors", RULE_LAST_NAME, nullptr},
    {FIRST, "author_sort", RULE_FIRST_NAME, nullptr},
    {FIRST, "authors", RULE_FIRST_NAME, nullptr},
    {PUBLISHER, "publisher", RULE_TEXT, nullptr},
    {SUBJECT, "tags", RULE_TEXT, nullptr},
    {PAGES, "#pages", RULE_TEXT, nullptr},
    {COMMENTS, "isbn", RULE_ISBN, "ISBN"},
    {COMMENTS, "comments", RULE_HTML, nullptr},
};

// Names compare without case, so "Title" and "title" are the same here; the second column of each
// signature is what tells the sources apart.
constexpr const char* shelflog_signature[] = {"Title", "Author Last"};
constexpr const char* goodreads_signature[] = {"Book Id", "Author l-f"};
constexpr const char* librarything_signature[] = {"Title", "Primary Author"};
constexpr const char* calibre_signature[] = {"title", "author_sort"};

// Takes the length from the array type, so the counts in the table below follow when a mapping or
// signature gains a line.
template <typename T, size_t N>
constexpr int count_of(const T (&)[N]) {
    return static_cast<int>(N);
}

// Must stay in the order of BookSource, because Book_Source uses the value as an index. Detection
// also walks it from the top, so the earlier entry wins when a header fits two.
const BookSourceInfo sources[SOURCE_COUNT] = {
    {SOURCE_SHELFLOG, "shelflog", "SHELFLog export", shelflog_mappings, count_of(shelflog_mappings),
     shelflog_signature, count_of(shelflog_signature)},
    {SOURCE_GOODREADS, "goodreads", "Goodreads export", goodreads_mappings, count_of(goodreads_mappings),
     goodreads_signature, count_of(goodreads_signature)},
    {SOURCE_LIBRARYTHING, "librarything", "LibraryThing export", librarything_mappings,
     count_of(librarything_mappings), librarything_signature, count_of(librarything_signature)},
    {SOURCE_CALIBRE, "calibre", "calibre catalogue", calibre_mappings, count_of(calibre_mappings),
     calibre_signature, count_of(calibre_signature)},
    {SOURCE_MAP, "map", "--map", nullptr, 0, nullptr, 0},
};

// Narrows the range from b up to e from both ends; a text of blanks alone ends with b == e and
// gives "". The casts matter because UTF-8 bytes can be negative as char, which isspace does not
// accept.
std::string trimmed(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

// Folds case byte by byte after trimming, so " AUTHOR_SORT " equals "author_sort", but an accented
// letter of two UTF-8 bytes is not folded as one letter.
bool same_name(const std::string& a, const std::string& b) {
    const std::string x = trimmed(a), y = trimmed(b);
    if (x.size() != y.size()) return false;
    for (size_t i = 0; i < x.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(x[i])) != std::tolower(static_cast<unsigned char>(y[i])))
            return false;
    return true;
}

// The index of the first header column named `name`, or header.size().
size_t column_of(const std::vector<std::string>& header, const std::string& name) {
    for (size_t i = 0; i < header.size(); ++i)
        if (same_name(header[i], name)) return i;
    return header.size();
}

// The first of several authors ("A & B", "A; B"), which is the one a catalogue files the book under.
std::string first_author(const std::string& text) {
    std::string s = text;
    // Each separator cuts what the one before left, so the earliest in the text decides: "A; B &
    // C" becomes "A; B", then "A". The ampersand needs its blanks: "A&B" stays whole.
    for (const char* separator : {" & ", ";", "|"})
        if (const size_t at = s.find(separator); at != std::string::npos) s = s.substr(0, at);
    return trimmed(s);
}

// "Last, First" → {Last, First}; "First Middle Last" → {Last, First Middle}; one word → {word, ""}.
void split_name(const std::string& text, std::string& last, std::string& first) {
    const std::string s = first_author(text);
    // Only the first comma divides; later ones stay in the first name. Further authors are already
    // cut off, so a comma of theirs cannot be taken for this one.
    if (const size_t comma = s.find(','); comma != std::string::npos) {
        last = trimmed(s.substr(0, comma));
        first = trimmed(s.substr(comma + 1));
        return;
    }
    // The text is trimmed, so a word always follows the last blank: in "Ursula K. Le Guin" it is
    // at index 12, giving "Guin" and "Ursula K. Le".
    const size_t space = s.rfind(' ');
    // Empty text comes here too and leaves both names empty.
    if (space == std::string::npos) {
        last = s;
        first.clear();
        return;
    }
    last = trimmed(s.substr(space + 1));
    first = trimmed(s.substr(0, space));
}

// Works in two passes: the first drops tags and decodes entities, the second squeezes the blanks
// this leaves behind.
std::string without_html(const std::string& html) {
    std::string text;
    bool in_tag = false;
    for (size_t i = 0; i < html.size(); ++i) {
        const char c = html[i];
        if (in_tag) {
            if (c == '>') {
                in_tag = false;
                // A blank stands in for the tag so that "an<br/>island" does not become one word.
                text += ' ';
            }
            continue;
        }
        if (c == '<') {
            in_tag = true;
            continue;
        }
        // Decoded text goes straight to the output and is not scanned again: "&lt;" cannot open a
        // tag, and "&amp;lt;" ends as "&lt;".
        if (c == '&') {
            static const struct {
                const char* entity;
                const char* text;
            } entities[] = {{"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""},
                            {"&#39;", "'"}, {"&apos;", "'"}, {"&nbsp;", " "}};
            bool replaced = false;
            for (const auto& e : entities) {
                const std::string entity = e.entity;
                if (html.compare(i, entity.size(), entity) == 0) {
                    text += e.text;
                    // One less than the length, as the loop adds the last step itself: "&amp;"
                    // moves i by 4 and then by 1.
                    i += entity.size() - 1;
                    replaced = true;
                    break;
                }
            }
            // An entity not in the table falls through and is kept letter by letter.
            if (replaced) continue;
        }
        text += c;
    }
    std::string collapsed;
    for (const char c : text) {
        const bool blank = std::isspace(static_cast<unsigned char>(c)) != 0;
        // Skips a blank at the start or after another, so at most one is left at the end for
        // trimmed to remove.
        if (blank && (collapsed.empty() || collapsed.back() == ' ')) continue;
        collapsed += blank ? ' ' : c;
    }
    return trimmed(collapsed);
}

}  // namespace

// RULE_TEXT keeps surrounding blanks, while the name rules trim. An empty result is meaningful:
// Import_Row then passes on to the next part for that field.
std::string Apply_Column_Rule(ColumnRule rule, const std::string& text) {
    std::string last, first;
    switch (rule) {
        case RULE_TEXT: return text;
        case RULE_LAST_NAME: split_name(text, last, first); return last;
        case RULE_FIRST_NAME: split_name(text, last, first); return first;
        // An X is kept because it can be the check digit of a ten-digit ISBN. An empty ="" gives
        // "", so no bare label reaches the comments.
        case RULE_ISBN: {
            std::string isbn;
            for (const char c : text)
                if (std::isdigit(static_cast<unsigned char>(c)) || c == 'X' || c == 'x') isbn += c;
            return isbn;
        }
        // Both cuts apply in turn: "A, B (2001), C" becomes "A, B" and then "A".
        case RULE_BEFORE_PAREN: {
            std::string s = text;
            if (const size_t at = s.find(" ("); at != std::string::npos) s = s.substr(0, at);
            if (const size_t at = s.find(','); at != std::string::npos) s = s.substr(0, at);
            return trimmed(s);
        }
        case RULE_HTML: return without_html(text);
    }
    // Every rule above returns, so only a value outside the enum gets here.
    return trimmed(text);
}

// The value is used as an index unchecked: it must be below SOURCE_COUNT.
const BookSourceInfo& Book_Source(BookSource source) { return sources[source]; }

// Leaves `out` untouched when it returns false. The map entry is not offered by name, since it has
// no columns of its own to work from.
bool Book_Source_By_Name(const std::string& name, BookSource& out) {
    for (const BookSourceInfo& s : sources) {
        if (s.source != SOURCE_MAP && same_name(name, s.name)) {
            out = s.source;
            return true;
        }
    }
    return false;
}

bool Book_Source_Detect(const std::vector<std::string>& header, BookSource& out) {
    for (const BookSourceInfo& s : sources) {
        // Without this skip an entry with no signature would match every header, as no column
        // could clear `all`.
        if (s.signature == nullptr) continue;
        bool all = true;
        for (int i = 0; i < s.signature_count && all; ++i) all = column_of(header, s.signature[i]) < header.size();
        if (all) {
            out = s.source;
            return true;
        }
    }
    return false;
}

bool Import_Plan_For(BookSource source, const std::vector<std::string>& header, ImportPlan& plan,
                     std::string& error) {
    const BookSourceInfo& info = Book_Source(source);
    // Replaces whatever the plan held, even when the call then fails, so use it only after true.
    // The column count lets a caller compare each row with the header.
    plan = ImportPlan{source, {}, header.size()};
    bool title = false;
    for (int i = 0; i < info.mapping_count; ++i) {
        const ColumnMapping& m = info.mappings[i];
        const size_t column = column_of(header, m.column);
        if (column == header.size()) continue;
        if (m.field == TITLE) title = true;
        plan.parts.push_back({m.field, column, m.rule, m.label != nullptr ? m.label : ""});
    }
    if (!title) {
        // Relies on the title being the first line of every preset table.
        error = std::string("the header has no column \"") + info.mappings[0].column + "\" of a " + info.title;
        return false;
    }
    // Other programs' exports carry columns of their own that have no place in a book; every
    // column of ours has one, so a column by another name (a file made by hand) would be dropped
    // without a word.
    if (source == SOURCE_SHELFLOG) {
        for (const std::string& name : header) {
            // A nameless column, such as one left by a trailing comma, is let through.
            if (trimmed(name).empty()) continue;
            bool ours = false;
            for (int i = 0; i < info.mapping_count && !ours; ++i) ours = same_name(name, info.mappings[i].column);
            if (ours) continue;
            error = "the column \"" + trimmed(name) + "\" is none of a " + info.title + " (";
            for (int i = 0; i < info.mapping_count; ++i) error += std::string(i > 0 ? ", " : "") + info.mappings[i].column;
            error += "); name the columns with --map";
            return false;
        }
    }
    return true;
}

bool Import_Plan_From_Map(const std::string& map, const std::vector<std::string>& header, ImportPlan& plan,
                          std::string& error) {
    plan = ImportPlan{SOURCE_MAP, {}, header.size()};
    size_t at = 0;
    // The bound includes map.size(), so an empty map takes one pass, adds nothing and reaches the
    // error at the end. The last pair sets `at` to size + 1, which stops the loop.
    while (at <= map.size()) {
        size_t end = map.find(',', at);
        if (end == std::string::npos) end = map.size();
        const std::string pair = map.substr(at, end - at);
        at = end + 1;
        // Doubled or trailing commas are harmless.
        if (trimmed(pair).empty()) continue;
        // The first equals sign divides, so a column name may contain one: "Comments=a=b" reads
        // column "a=b".
        const size_t equals = pair.find('=');
        if (equals == std::string::npos) {
            error = "--map: \"" + trimmed(pair) + "\" is not FIELD=COLUMN";
            return false;
        }
        const std::string field = trimmed(pair.substr(0, equals)), name = trimmed(pair.substr(equals + 1));
        const size_t column = column_of(header, name);
        if (column == header.size()) {
            error = "--map: the file has no column \"" + name + "\"";
            return false;
        }
        // Not a field of the record: one column feeds two parts, and both halves come from the
        // same split.
        if (same_name(field, "Author")) {
            plan.parts.push_back({LAST, column, RULE_LAST_NAME, ""});
            plan.parts.push_back({FIRST, column, RULE_FIRST_NAME, ""});
            continue;
        }
        int target = -1;
        for (int i = 0; i < BOOK_FIELDS; ++i)
            if (same_name(field, BOOK_CSV_COLUMNS[i])) target = i;
        if (target < 0) {
            error = "--map: \"" + field + "\" is not a field; the fields are";
            for (int i = 0; i < BOOK_FIELDS; ++i) error += std::string(i == 0 ? " " : ", ") + BOOK_CSV_COLUMNS[i];
            error += " and Author";
            return false;
        }
        // With no label, several columns mapped to the comments are joined by "; " alone.
        plan.parts.push_back({target, column, RULE_TEXT, ""});
    }
    // Any one field is enough here; unlike a preset, a map need not name the title.
    if (plan.parts.empty()) {
        error = "--map names no field";
        return false;
    }
    return true;
}

std::vector<std::string> Import_Row(const ImportPlan& plan, const std::vector<std::string>& row) {
    std::vector<std::string> fields(BOOK_FIELDS);
    // Marks the fields that already have their text. The comments are exempt, as they collect from
    // all their parts.
    std::vector<bool> taken(BOOK_FIELDS, false);
    for (const ImportPlan::Part& p : plan.parts) {
        // A part whose column lies beyond the end of the row is passed over, leaving its field as
        // it was.
        if (p.column >= row.size() || (p.field != COMMENTS && taken[p.field])) continue;
        const std::string text = Apply_Column_Rule(p.rule, row[p.column]);
        // Comes before the field is marked, so a blank column leaves room for the next: with
        // "Author l-f" empty, "Author" holding "Ursula K. Le Guin" still gives the last name
        // "Guin".
        if (trimmed(text).empty()) continue;
        if (p.field != COMMENTS) {
            fields[p.field] = text;
            taken[p.field] = true;
            continue;
        }
        std::string& comments = fields[COMMENTS];
        if (!comments.empty()) comments += "; ";
        // Labelled texts are trimmed to sit neatly after the colon; unlabelled ones go in as the
        // rule returned them.
        comments += p.label.empty() ? text : p.label + ": " + trimmed(text);
    }
    return fields;
}
