// Importing books from the files other programs export: which column of a file feeds which of the
// eight fields, for each known export (a preset), for a user's own --map, and detected from the
// header row when not given. The result of a row is eight UTF-8 texts in record order, ready for
// Book_From_Csv.
#pragma once

#include <string>
#include <vector>

#include "books/book_record.h"

enum BookSource : int {
    SOURCE_SHELFLOG,      // our own export: the eight columns by name
    SOURCE_GOODREADS,     // a Goodreads library export (CSV)
    SOURCE_LIBRARYTHING,  // a LibraryThing export (tab-separated)
    SOURCE_CALIBRE,       // a calibre catalogue (CSV)
    SOURCE_TELLICO,       // a Tellico CSV export
    SOURCE_GCSTAR,        // a GCstar CSV export (never quotes a field)
    SOURCE_STORYGRAPH,    // a StoryGraph export (CSV)
    SOURCE_LIBIB,         // a Libib export (CSV)
    SOURCE_MAP,           // the user's own --map
    SOURCE_COUNT
};

// How a source column becomes (part of) a field.
enum ColumnRule : int {
    RULE_TEXT,            // the text as it is
    RULE_LAST_NAME,       // of the first author of a list of "Last, First" or "First Last" names
    RULE_FIRST_NAME,      //   (see author_names.h), the last or the first name;
    RULE_OTHER_AUTHORS,   //   the authors after the first, as written, separated by "; "
    RULE_LF_LAST,         // the same of a column of "Last, First" names
    RULE_LF_FIRST,
    RULE_LF_OTHERS,
    RULE_FL_LAST,         // the same of a column of "First Last" names, where commas separate authors
    RULE_FL_FIRST,
    RULE_FL_OTHERS,
    RULE_ISBN,            // an ISBN written as ="0547773749" or [0547773749]: the digits alone; a text
                          // that holds no 10- or 13-character ISBN gives nothing
    RULE_BEFORE_PAREN,    // "Houghton Mifflin (2012), Paperback": the text before " (" or ","
    RULE_HTML,            // HTML markup: the text with tags removed and blanks collapsed
};

// One line of a mapping table: `column` of the source feeds field `field` (0..7) by `rule`. A
// field other than the comments takes the first of its lines whose text is not empty; the comments
// join every non-empty line's text, each after its `label` ("ISBN13: 978...; Year: 2012").
struct ColumnMapping {
    int field;
    const char* column;
    ColumnRule rule;
    const char* label;  // comments only; nullptr: the text alone
};

// Whether a program quotes the fields of its files.
enum SourceQuoting : int {
    QUOTING_DOUBLE,       // RFC 4180 double quotes
    QUOTING_NONE,         // never: a quote is text
    QUOTING_NONE_IF_TAB,  // never in its tab-separated files, RFC 4180 in its comma-separated ones
};

struct BookSourceInfo {
    BookSource source;
    const char* name;                // as given to --from
    const char* title;               // for messages, e.g. "Goodreads export"
    const ColumnMapping* mappings;   // the preset's table; nullptr for SOURCE_MAP
    int mapping_count;
    const char* const* signature;    // columns that all stand in this program's header, for detection
    int signature_count;
    SourceQuoting quoting;
};

// The table of sources, indexed by BookSource.
const BookSourceInfo& Book_Source(BookSource source);
// The source of a --from name; false when there is none of that name.
bool Book_Source_By_Name(const std::string& name, BookSource& out);
// The source whose signature columns all stand in `header` (names compared ignoring case and
// surrounding blanks); false when none does.
bool Book_Source_Detect(const std::vector<std::string>& header, BookSource& out);
// For a header that is none of them: "its columns are A, B, C; import knows ..., ...".
std::string Book_Source_Unknown(const std::vector<std::string>& header);
// The --from names, "shelflog, goodreads, ... or libib".
std::string Book_Source_Names();

// A mapping made for one header: which column index feeds which field, by which rule.
struct ImportPlan {
    struct Part {
        int field;
        size_t column;
        ColumnRule rule;
        std::string label;
    };
    BookSource source;
    std::vector<Part> parts;
    size_t columns;  // fields in the header row
};

// The plan of a preset for `header`: its lines whose column stands in the header (the others are
// left out). False, with `error`, when the header lacks the title column of the preset.
bool Import_Plan_For(BookSource source, const std::vector<std::string>& header, ImportPlan& plan,
                     std::string& error);
// The plan of a --map text "FIELD=COLUMN,FIELD=COLUMN,...": FIELD is one of our column names or
// "Author" (a column holding "First Last" or "Last, First" names; the authors after the first go to
// the comments), COLUMN a column of the header, in double quotes when it holds a comma or a quote
// ("AUTHOR (last, first)"; a quote in it doubled); names compared ignoring case and surrounding
// blanks; "Comments" may be given several times. False, with `error`, for a field or column that is
// not there.
bool Import_Plan_From_Map(const std::string& map, const std::vector<std::string>& header, ImportPlan& plan,
                          std::string& error);

// The eight field texts of one data row. The row must have the header's number of fields (the
// caller refuses it otherwise).
std::vector<std::string> Import_Row(const ImportPlan& plan, const std::vector<std::string>& row);

// The rules on their own, for the tests and for any caller.
std::string Apply_Column_Rule(ColumnRule rule, const std::string& text);
