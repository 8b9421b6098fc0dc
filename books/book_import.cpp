/*
 * Maps the exports of other book programs onto the eight fields of a book row. The `sources` table
 * gives each program its column mappings and a signature; Book_Source_Detect or
 * Book_Source_By_Name picks an entry, and Import_Plan_For resolves its column names against the
 * file's header. Import_Plan_From_Map builds the same kind of plan from the user's own pairs.
 * Import_Row then runs the plan over a row, with Apply_Column_Rule drawing the wanted part out of
 * each cell. A plan holds column indices, so it fits just the header it was made from.
 */
#include "books/book_import.h"

#include <algorithm>
#include <cctype>

#include "books/author_names.h"
#include "books/book_csv.h"

namespace {

// Field indices in record order, the same as in BOOK_CSV_COLUMNS. COMMENTS is special in
// Import_Row: it gathers several columns where the others take one.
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
    {LAST, "Author l-f", RULE_LF_LAST, nullptr},
    {LAST, "Author", RULE_FL_LAST, nullptr},
    {FIRST, "Author l-f", RULE_LF_FIRST, nullptr},
    {FIRST, "Author", RULE_FL_FIRST, nullptr},
    {PUBLISHER, "Publisher", RULE_TEXT, nullptr},
    {SUBJECT, "Bookshelves", RULE_TEXT, nullptr},
    {PAGES, "Number of Pages", RULE_TEXT, nullptr},
    {COMMENTS, "Additional Authors", RULE_TEXT, "Other authors"},
    {COMMENTS, "ISBN13", RULE_ISBN, "ISBN13"},
    {COMMENTS, "Year Published", RULE_TEXT, "Year"},
    {COMMENTS, "Exclusive Shelf", RULE_TEXT, "Shelf"},
    {COMMENTS, "Date Read", RULE_TEXT, "Read"},
};

// A LibraryThing export (tab-separated, or CSV). "Publication" reads "Publisher (Year), Edition";
// the collections a book is in say where it is.
constexpr ColumnMapping librarything_mappings[] = {
    {TITLE, "Title", RULE_TEXT, nullptr},
    {LAST, "Primary Author", RULE_LF_LAST, nullptr},
    {FIRST, "Primary Author", RULE_LF_FIRST, nullptr},
    {PUBLISHER, "Publication", RULE_BEFORE_PAREN, nullptr},
    {SUBJECT, "Tags", RULE_TEXT, nullptr},
    {PAGES, "Page Count", RULE_TEXT, nullptr},
    {LOCATION, "Collections", RULE_TEXT, nullptr},
    {COMMENTS, "Primary Author", RULE_LF_OTHERS, "Other authors"},
    {COMMENTS, "Secondary Author", RULE_TEXT, "Other authors"},
    {COMMENTS, "ISBN", RULE_ISBN, "ISBN"},
    // The older CSV export names its columns in capitals, the authors "Last, First".
    {LAST, "AUTHOR (last, first)", RULE_LF_LAST, nullptr},
    {FIRST, "AUTHOR (last, first)", RULE_LF_FIRST, nullptr},
    {PAGES, "PAGES", RULE_TEXT, nullptr},
    {COMMENTS, "OTHER AUTHORS", RULE_TEXT, "Other authors"},
    {COMMENTS, "ISBNs", RULE_ISBN, "ISBN"},
    {COMMENTS, "Date", RULE_TEXT, "Year"},
    {COMMENTS, "Comment", RULE_TEXT, nullptr},
};

// A calibre catalogue. "author_sort" is "Last, First" ("authors", "First Last", stands in when it is
// empty); the comments are HTML. A page count comes from a "#pages" column when the library has one.
constexpr ColumnMapping calibre_mappings[] = {
    {TITLE, "title", RULE_TEXT, nullptr},
    {LAST, "author_sort", RULE_LF_LAST, nullptr},
    {LAST, "authors", RULE_FL_LAST, nullptr},
    {FIRST, "author_sort", RULE_LF_FIRST, nullptr},
    {FIRST, "authors", RULE_FL_FIRST, nullptr},
    {PUBLISHER, "publisher", RULE_TEXT, nullptr},
    {SUBJECT, "tags", RULE_TEXT, nullptr},
    {PAGES, "#pages", RULE_TEXT, nullptr},
    {COMMENTS, "authors", RULE_FL_OTHERS, "Other authors"},
    {COMMENTS, "isbn", RULE_ISBN, "ISBN"},
    {COMMENTS, "comments", RULE_HTML, nullptr},
};

// A Tellico CSV export: the field titles as its header, authors separated by semicolons and written
// "First Last" or "Last, First" as the collection is set to show them.
constexpr ColumnMapping tellico_mappings[] = {
    {TITLE, "Title", RULE_TEXT, nullptr},
    {LAST, "Author", RULE_LAST_NAME, nullptr},
    {FIRST, "Author", RULE_FIRST_NAME, nullptr},
    {PUBLISHER, "Publisher", RULE_TEXT, nullptr},
    {SUBJECT, "Genre", RULE_TEXT, nullptr},
    {PAGES, "Pages", RULE_TEXT, nullptr},
    {COMMENTS, "Author", RULE_OTHER_AUTHORS, "Other authors"},
    {COMMENTS, "Subtitle", RULE_TEXT, "Subtitle"},
    {COMMENTS, "ISBN#", RULE_ISBN, "ISBN"},
    {COMMENTS, "Publication Year", RULE_TEXT, "Year"},
    {COMMENTS, "Series", RULE_TEXT, "Series"},
    {COMMENTS, "Comments", RULE_HTML, nullptr},
};

// A GCstar CSV export with its column names: authors "First Last, First Last"; GCstar replaces the
// delimiter in a value and never quotes.
constexpr ColumnMapping gcstar_mappings[] = {
    {TITLE, "Title", RULE_TEXT, nullptr},
    {LAST, "Authors", RULE_FL_LAST, nullptr},
    {FIRST, "Authors", RULE_FL_FIRST, nullptr},
    {PUBLISHER, "Publisher", RULE_TEXT, nullptr},
    {SUBJECT, "Genre", RULE_TEXT, nullptr},
    {PAGES, "Pages", RULE_TEXT, nullptr},
    {LOCATION, "Location", RULE_TEXT, nullptr},
    {COMMENTS, "Authors", RULE_FL_OTHERS, "Other authors"},
    {COMMENTS, "ISBN", RULE_ISBN, "ISBN"},
    {COMMENTS, "Publication", RULE_TEXT, "Published"},
    {COMMENTS, "Comments", RULE_TEXT, nullptr},
};

// A StoryGraph export: authors "First Last, First Last", no publisher or page count; the read status
// and the date last read kept in the comments.
constexpr ColumnMapping storygraph_mappings[] = {
    {TITLE, "Title", RULE_TEXT, nullptr},
    {LAST, "Authors", RULE_FL_LAST, nullptr},
    {FIRST, "Authors", RULE_FL_FIRST, nullptr},
    {SUBJECT, "Tags", RULE_TEXT, nullptr},
    {COMMENTS, "Authors", RULE_FL_OTHERS, "Other authors"},
    {COMMENTS, "Contributors", RULE_TEXT, "Contributors"},
    {COMMENTS, "ISBN/UID", RULE_ISBN, "ISBN"},
    {COMMENTS, "Format", RULE_TEXT, "Format"},
    {COMMENTS, "Read Status", RULE_TEXT, "Shelf"},
    {COMMENTS, "Last Date Read", RULE_TEXT, "Read"},
};

// A Libib export: "creators" lists the authors "First Last, First Last", first_name and last_name
// are its first author's; the group a book is in says where it is.
constexpr ColumnMapping libib_mappings[] = {
    {TITLE, "title", RULE_TEXT, nullptr},
    {LAST, "last_name", RULE_TEXT, nullptr},
    {LAST, "creators", RULE_FL_LAST, nullptr},
    {FIRST, "first_name", RULE_TEXT, nullptr},
    {FIRST, "creators", RULE_FL_FIRST, nullptr},
    {PUBLISHER, "publisher", RULE_TEXT, nullptr},
    {SUBJECT, "tags", RULE_TEXT, nullptr},
    {PAGES, "length", RULE_TEXT, nullptr},
    {LOCATION, "group", RULE_TEXT, nullptr},
    {COMMENTS, "creators", RULE_FL_OTHERS, "Other authors"},
    {COMMENTS, "ean_isbn13", RULE_ISBN, "ISBN"},
    {COMMENTS, "publish_date", RULE_TEXT, "Published"},
    {COMMENTS, "status", RULE_TEXT, "Shelf"},
    {COMMENTS, "notes", RULE_TEXT, nullptr},
};

// Signatures: a header belongs to a program when it has each of these columns, in whatever order
// or case. Further columns do not matter.
constexpr const char* shelflog_signature[] = {"Title", "Author Last"};
constexpr const char* goodreads_signature[] = {"Book Id", "Author l-f"};
// A bar separates alternatives, here the names of the two export forms; the comma inside the
// second is part of the name.
constexpr const char* librarything_signature[] = {"Title", "Primary Author|AUTHOR (last, first)"};
constexpr const char* calibre_signature[] = {"title", "author_sort"};
// "Title" and "Author" alone would fit many files, so "ISBN#" makes the difference.
constexpr const char* tellico_signature[] = {"Title", "Author", "ISBN#"};
constexpr const char* storygraph_signature[] = {"Title", "Authors", "ISBN/UID"};
constexpr const char* libib_signature[] = {"item_type", "title", "creators"};
// StoryGraph also has "Title" and "Authors"; "Publication" here and "ISBN/UID" there tell the two
// apart.
constexpr const char* gcstar_signature[] = {"Title", "Authors", "Publication"};

// Takes the length from the array's type, so a table can grow without a count to keep in step; a
// plain pointer does not compile.
template <typename T, size_t N>
constexpr int count_of(const T (&)[N]) {
    return static_cast<int>(N);
}

// In the order of detection: a header that would fit two is the more particular one's.
const BookSourceInfo sources[SOURCE_COUNT] = {
    {SOURCE_SHELFLOG, "shelflog", "SHELFLog export", shelflog_mappings, count_of(shelflog_mappings),
     shelflog_signature, count_of(shelflog_signature), QUOTING_DOUBLE},
    {SOURCE_GOODREADS, "goodreads", "Goodreads export", goodreads_mappings, count_of(goodreads_mappings),
     goodreads_signature, count_of(goodreads_signature), QUOTING_DOUBLE},
    {SOURCE_LIBRARYTHING, "librarything", "LibraryThing export", librarything_mappings,
     count_of(librarything_mappings), librarything_signature, count_of(librarything_signature), QUOTING_NONE_IF_TAB},
    {SOURCE_CALIBRE, "calibre", "calibre catalogue", calibre_mappings, count_of(calibre_mappings),
     calibre_signature, count_of(calibre_signature), QUOTING_DOUBLE},
    {SOURCE_TELLICO, "tellico", "Tellico export", tellico_mappings, count_of(tellico_mappings), tellico_signature,
     count_of(tellico_signature), QUOTING_DOUBLE},
    {SOURCE_GCSTAR, "gcstar", "GCstar export", gcstar_mappings, count_of(gcstar_mappings), gcstar_signature,
     count_of(gcstar_signature), QUOTING_NONE},
    {SOURCE_STORYGRAPH, "storygraph", "StoryGraph export", storygraph_mappings, count_of(storygraph_mappings),
     storygraph_signature, count_of(storygraph_signature), QUOTING_DOUBLE},
    {SOURCE_LIBIB, "libib", "Libib export", libib_mappings, count_of(libib_mappings), libib_signature,
     count_of(libib_signature), QUOTING_DOUBLE},
    {SOURCE_MAP, "map", "--map", nullptr, 0, nullptr, 0, QUOTING_DOUBLE},
};

// The casts to unsigned char are needed because isspace is undefined for negative values, which
// bytes from 0x80 up can have as plain char.
std::string trimmed(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

// Ignores case and outer blanks, so " title " equals "Title". The lengths are compared first
// because the loop indexes both strings.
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
    // With two columns of one name the first is taken. Callers test for header.size() before they
    // use the index.
    for (size_t i = 0; i < header.size(); ++i)
        if (same_name(header[i], name)) return i;
    return header.size();
}

// Works in two passes: the first drops tags and replaces entities, the second collapses the blanks
// this leaves. "<p>One<br>two &amp; three</p>" ends as "One two & three".
std::string without_html(const std::string& html) {
    std::string text;
    bool in_tag = false;
    for (size_t i = 0; i < html.size(); ++i) {
        const char c = html[i];
        if (in_tag) {
            if (c == '>') {
                in_tag = false;
                // A tag leaves a blank, or the words on either side of a <br> would run together.
                text += ' ';
            }
            continue;
        }
        if (c == '<') {
            in_tag = true;
            continue;
        }
        if (c == '&') {
            static const struct {
                const char* entity;
                const char* text;
            } entities[] = {{"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""},
                            {"&#39;", "'"}, {"&apos;", "'"}, {"&nbsp;", " "}};
            bool replaced = false;
            for (const auto& e : entities) {
                const std::string entity = e.entity;
                // compare() clamps at the end of the text, so a lone "&" as the last character is
                // no special case. The match is case-sensitive.
                if (html.compare(i, entity.size(), entity) == 0) {
                    text += e.text;
                    // One less than the entity's length, as the loop adds the other: "&amp;" has 5
                    // characters, so i moves by 4 and then 1. The replacement is not scanned
                    // again, so "&amp;lt;" gives "&lt;".
                    i += entity.size() - 1;
                    replaced = true;
                    break;
                }
            }
            // An entity that is not in the table falls through and is copied as written.
            if (replaced) continue;
        }
        text += c;
    }
    std::string collapsed;
    for (const char c : text) {
        const bool blank = std::isspace(static_cast<unsigned char>(c)) != 0;
        // Drops a blank at the start or after another blank. Line breaks and tabs count as blanks
        // and are stored as a space, so the check for ' ' is enough.
        if (blank && (collapsed.empty() || collapsed.back() == ' ')) continue;
        collapsed += blank ? ' ' : c;
    }
    return trimmed(collapsed);
}

}  // namespace

// The name rules just set `order` and `part` in the switch and share the code after it; the other
// rules return from within. For "Charles Dickens, Ann Patchett", RULE_FL_LAST gives "Dickens",
// RULE_FL_FIRST "Charles" and RULE_FL_OTHERS "Ann Patchett".
std::string Apply_Column_Rule(ColumnRule rule, const std::string& text) {
    // Stays as it is for the three rules without LF or FL, where the order is judged from the
    // text.
    NameOrder order = NAMES_EITHER;
    int part = 0;  // 0 last name, 1 first name, 2 the others
    switch (rule) {
        case RULE_TEXT: return text;
        case RULE_LAST_NAME: break;
        case RULE_FIRST_NAME: part = 1; break;
        case RULE_OTHER_AUTHORS: part = 2; break;
        case RULE_LF_LAST: order = NAMES_LAST_FIRST; break;
        case RULE_LF_FIRST: order = NAMES_LAST_FIRST; part = 1; break;
        case RULE_LF_OTHERS: order = NAMES_LAST_FIRST; part = 2; break;
        case RULE_FL_LAST: order = NAMES_FIRST_LAST; break;
        case RULE_FL_FIRST: order = NAMES_FIRST_LAST; part = 1; break;
        case RULE_FL_OTHERS: order = NAMES_FIRST_LAST; part = 2; break;
        case RULE_ISBN: {
            // The first ISBN of the text: a run of digits (an X last in ISBN-10) and hyphens, not
            // part of a longer word, with ten or thirteen digits; "0441478123, 9780441478125" gives
            // the first, a StoryGraph id such as "b4f901a2-...-1234567890ab" none.
            const auto alnum = [&](size_t i) { return i < text.size() && std::isalnum(static_cast<unsigned char>(text[i])); };
            // The loop has no step of its own; each path through the body moves i forward.
            for (size_t i = 0; i < text.size();) {
                const auto in_run = [&](size_t j) {
                    const char c = text[j];
                    return std::isdigit(static_cast<unsigned char>(c)) || c == 'X' || c == 'x' || c == '-';
                };
                // A run may not begin right after a letter or digit, or the tail of a longer word
                // could pass for a number.
                if (!in_run(i) || (i > 0 && alnum(i - 1))) {
                    ++i;
                    continue;
                }
                size_t end = i;
                while (end < text.size() && in_run(end)) ++end;
                std::string isbn;
                // Hyphens do not count: "978-0-441-47812-5" is a run of 17 characters with 13
                // digits. The check digit is not verified.
                for (size_t j = i; j < end; ++j)
                    if (text[j] != '-') isbn += text[j];
                // At the end of the text alnum() is false, so a number that closes the text is
                // accepted.
                if (!alnum(end) && (isbn.size() == 10 || isbn.size() == 13)) return isbn;
                // Skips the whole run, which has at least one character because in_run(i) held.
                i = end;
            }
            // Empty text makes Import_Row pass over this part, so no bare label appears in the
            // comments.
            return "";
        }
        case RULE_BEFORE_PAREN: {
            std::string s = text;
            // "Publisher (Year), Edition" is cut to "Publisher" here; the comma cut below serves
            // entries without a year in brackets, such as "Publisher, Edition".
            if (const size_t at = s.find(" ("); at != std::string::npos) s = s.substr(0, at);
            if (const size_t at = s.find(','); at != std::string::npos) s = s.substr(0, at);
            return trimmed(s);
        }
        case RULE_HTML: return without_html(text);
    }
    const std::vector<PersonName> names = Split_Authors(text, order);
    // A blank cell has no authors; the accesses to names[0] below depend on this return.
    if (names.empty()) return "";
    if (part == 0) return names[0].last;
    if (part == 1) return names[0].first;
    std::string others;
    // Uses the names as written, not turned round, and starts at 1 because the first author has
    // fields of its own. A single author gives an empty text.
    for (size_t i = 1; i < names.size(); ++i) others += (i > 1 ? "; " : "") + names[i].written;
    return others;
}

// The enum value is the index, so the entries of `sources` must stand in the order of BookSource.
const BookSourceInfo& Book_Source(BookSource source) { return sources[source]; }

bool Book_Source_By_Name(const std::string& name, BookSource& out) {
    for (const BookSourceInfo& s : sources) {
        // "map" is not accepted as a program name: that entry has no mappings. `out` is left alone
        // when nothing matches.
        if (s.source != SOURCE_MAP && same_name(name, s.name)) {
            out = s.source;
            return true;
        }
    }
    return false;
}

bool Book_Source_Detect(const std::vector<std::string>& header, BookSource& out) {
    for (const BookSourceInfo& s : sources) {
        // Passes over the SOURCE_MAP entry. With no signature columns to fail on, it would
        // otherwise match whatever header came.
        if (s.signature == nullptr) continue;
        bool all = true;
        for (int i = 0; i < s.signature_count && all; ++i) {
            // "A|B": either name will do.
            bool any = false;
            const std::string names = s.signature[i];
            // `from` reaches names.size() + 1 after the last alternative, which ends the loop. In
            // "Primary Author|AUTHOR (last, first)" the bar is at 14, so the second name is read
            // from 15.
            for (size_t from = 0; from <= names.size() && !any;) {
                size_t bar = names.find('|', from);
                if (bar == std::string::npos) bar = names.size();
                any = column_of(header, names.substr(from, bar - from)) < header.size();
                from = bar + 1;
            }
            all = any;
        }
        // The first entry that fits wins, which is why the order of `sources` matters.
        if (all) {
            out = s.source;
            return true;
        }
    }
    return false;
}

// Lists the names up to SOURCE_MAP, which therefore has to be the last entry: "shelflog,
// goodreads, ..., storygraph or libib".
std::string Book_Source_Names() {
    std::string names;
    for (int i = 0; i < SOURCE_MAP; ++i)
        names += std::string(i == 0 ? "" : i + 1 == SOURCE_MAP ? " or " : ", ") + sources[i].name;
    return names;
}

// Gives the rest of a sentence, beginning in lower case: the columns found, then the signature of
// each known program, so that the user can see what differs.
std::string Book_Source_Unknown(const std::vector<std::string>& header) {
    std::string text = "its columns are ";
    int shown = 0;
    for (const std::string& name : header) {
        // Thirty names are shown at most, to keep the message short for a very wide header.
        if (shown == 30) {
            text += ", ...";
            break;
        }
        text += std::string(shown++ > 0 ? ", " : "") + "\"" + trimmed(name) + "\"";
    }
    text += "; import knows ";
    for (int i = 0; i < SOURCE_MAP; ++i) {
        const BookSourceInfo& s = sources[i];
        text += std::string(i == 0 ? "" : "; ") + s.name + " (";
        for (int c = 0; c < s.signature_count; ++c) text += std::string(c > 0 ? ", " : "") + s.signature[c];
        text += ")";
    }
    return text + "; name the program with --from or the columns with --map";
}

// `source` must not be SOURCE_MAP, whose mapping table is null; Import_Plan_From_Map makes the
// plan for that case. After a false return the plan may be partly filled and is not for use.
bool Import_Plan_For(BookSource source, const std::vector<std::string>& header, ImportPlan& plan,
                     std::string& error) {
    const BookSourceInfo& info = Book_Source(source);
    plan = ImportPlan{source, {}, header.size()};
    bool title = false;
    for (int i = 0; i < info.mapping_count; ++i) {
        const ColumnMapping& m = info.mappings[i];
        const size_t column = column_of(header, m.column);
        // A missing column is no error by itself, since the tables also list columns that just
        // some versions of an export have. Only the title is required, below.
        if (column == header.size()) continue;
        if (m.field == TITLE) title = true;
        // Parts keep the order of the table, and Import_Row prefers the earlier one, so "Author
        // l-f" must stand before "Author" in its table.
        plan.parts.push_back({m.field, column, m.rule, m.label != nullptr ? m.label : ""});
    }
    if (!title) {
        // Relies on the title being the first entry of each mapping table.
        error = std::string("the header has no column \"") + info.mappings[0].column + "\" of a " + info.title;
        return false;
    }
    // Other programs' exports carry columns of their own that have no place in a book; every
    // column of ours has one, so a column by another name (a file made by hand) would be dropped
    // without a word.
    if (source == SOURCE_SHELFLOG) {
        for (const std::string& name : header) {
            // A column without a name, as a delimiter at the end of the header leaves, is no
            // reason to refuse the file.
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

// Reads the map one character at a time into the two sides of a pair, then resolves the pairs
// against the header. `Title="Name, full",Author=Writer` gives two pairs and four parts, because
// Author fills three places. Unlike a program's plan, this one needs no title.
bool Import_Plan_From_Map(const std::string& map, const std::vector<std::string>& header, ImportPlan& plan,
                          std::string& error) {
    plan = ImportPlan{SOURCE_MAP, {}, header.size()};
    // FIELD=COLUMN pairs separated by commas; a name in double quotes may hold commas and doubled
    // quotes.
    std::vector<std::pair<std::string, std::string>> pairs;
    // Index 0 is the field's side of the "=", index 1 the column's; `side` says which one is being
    // read.
    std::string text[2];
    bool quoted[2] = {false, false};
    int side = 0;
    bool in_quotes = false;
    // Closes the current pair and resets the state for the next. It runs at each comma outside
    // quotes and once more at the end.
    const auto finish = [&]() {
        const std::string field = quoted[0] ? text[0] : trimmed(text[0]);
        const std::string name = quoted[1] ? text[1] : trimmed(text[1]);
        // Text without an "=" is an error, but an entirely empty pair is passed over, so a
        // trailing or doubled comma does no harm.
        if (side == 0 && !field.empty()) {
            error = "--map: \"" + field + "\" is not FIELD=COLUMN";
            return false;
        }
        if (side == 1) pairs.emplace_back(field, name);
        text[0].clear();
        text[1].clear();
        quoted[0] = quoted[1] = false;
        side = 0;
        return true;
    };
    for (size_t i = 0; i < map.size(); ++i) {
        const char c = map[i];
        if (in_quotes) {
            // Two quotes in a row inside a quoted name stand for one; the extra step keeps the
            // second from closing the name.
            if (c == '"' && i + 1 < map.size() && map[i + 1] == '"') {
                text[side] += '"';
                ++i;
            } else if (c == '"') {
                in_quotes = false;
            } else {
                text[side] += c;
            }
        } else if (c == '"' && trimmed(text[side]).empty()) {
            // A quote opens a quoted name when nothing but blanks came before it; those blanks are
            // then dropped. Later in an unquoted name it is an ordinary character.
            in_quotes = quoted[side] = true;
            text[side].clear();
        } else if (c == '=' && side == 0) {
            // Just the first "=" splits the pair: "Title=a=b" names the column "a=b".
            side = 1;
        } else if (c == ',') {
            if (!finish()) return false;
        } else if (!(quoted[side] && std::isspace(static_cast<unsigned char>(c)))) {
            // Blanks after a closing quote are left out, so `"Title" = x` reads as expected.
            text[side] += c;
        }
    }
    // Checked before the last finish(), as an open quote has taken in the commas and pairs after
    // it.
    if (in_quotes) {
        error = "--map: a quote is never closed";
        return false;
    }
    if (!finish()) return false;
    for (const auto& [field, name] : pairs) {
        const size_t column = column_of(header, name);
        if (column == header.size()) {
            error = "--map: the file has no column \"" + name + "\"";
            return false;
        }
        // "Author" is not a field of the record but short for three parts read from one column,
        // with the name order judged from each cell.
        if (same_name(field, "Author")) {
            plan.parts.push_back({LAST, column, RULE_LAST_NAME, ""});
            plan.parts.push_back({FIRST, column, RULE_FIRST_NAME, ""});
            plan.parts.push_back({COMMENTS, column, RULE_OTHER_AUTHORS, "Other authors"});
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
        // Naming a field twice is allowed: the first column with text wins, or, for Comments, the
        // texts are joined.
        plan.parts.push_back({target, column, RULE_TEXT, ""});
    }
    // Reached when the map is empty or holds nothing but commas and blanks.
    if (plan.parts.empty()) {
        error = "--map names no field";
        return false;
    }
    return true;
}

// Returns BOOK_FIELDS texts in record order, as Book_From_Csv expects them; fields without a
// source stay empty.
std::vector<std::string> Import_Row(const ImportPlan& plan, const std::vector<std::string>& row) {
    std::vector<std::string> fields(BOOK_FIELDS);
    std::vector<bool> taken(BOOK_FIELDS, false);
    std::vector<std::string> labels;
    for (const ImportPlan::Part& p : plan.parts) {
        // A row shorter than the header counts as having empty cells at its end. Comments are
        // never taken, so their parts keep adding up.
        if (p.column >= row.size() || (p.field != COMMENTS && taken[p.field])) continue;
        const std::string text = Apply_Column_Rule(p.rule, row[p.column]);
        // Blank text does not take the field, which lets a later part stand in: with "Author l-f"
        // empty, "Author" supplies the name.
        if (trimmed(text).empty()) continue;
        if (p.field != COMMENTS) {
            fields[p.field] = text;
            taken[p.field] = true;
            continue;
        }
        // A label stands once: the first of its columns that is not empty, as for the other fields
        // ("ISBN" and "ISBNs" of one export).
        if (!p.label.empty()) {
            if (std::find(labels.begin(), labels.end(), p.label) != labels.end()) continue;
            // Noted after the blank check, so an empty "ISBN" column does not keep "ISBNs" from
            // using the same label.
            labels.push_back(p.label);
        }
        std::string& comments = fields[COMMENTS];
        if (!comments.empty()) comments += "; ";
        // Parts end up as "ISBN: 9780441478125; Year: 1969; a note", the last being a part without
        // a label.
        comments += p.label.empty() ? text : p.label + ": " + trimmed(text);
    }
    return fields;
}
