// make_man DIR: writes the manual pages shelflog.1 and shelfdb.1 into DIR, in man(7) form, from the
// tables the programs themselves run on: the menu of the main window, shelfdb's commands, options
// and exit codes, and the import presets' column tables.
#include <cstdio>
#include <string>

#include "books/book_csv.h"
#include "books/book_import.h"
#include "resources/resource_types.h"
#include "shelflog_version.h"
#include "tools/shelfdb.h"

namespace {

// A fixed text rather than the clock, so the same tables give the same pages whenever the program
// runs.
constexpr const char* DATE = "2026";

// Text for roff: backslashes and hyphens escaped, a leading dot or quote made harmless.
std::string roff(const std::string& text) {
    std::string out;
    // Each source character is looked at once, so a backslash added by an escape is not escaped
    // again: a-b\c becomes a\-b\ec.
    for (const char c : text) {
        if (c == '\\') out += "\\e";
        else if (c == '-') out += "\\-";
        else out += c;
    }
    // At the start of a line roff takes a dot or an apostrophe as the mark of a request; the
    // zero-width \& in front turns the line back into text.
    if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out = "\\&" + out;
    return out;
}

// A menu text without its mnemonic marks; the shortcut after the tab in brackets.
std::string menu_text(const char* text) {
    std::string label, shortcut;
    bool after_tab = false;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p == '\t') {
            after_tab = true;
            continue;
        }
        // An ampersand is dropped from the label only and kept in the shortcut, so "&Open\tCtrl+O"
        // gives "Open (Ctrl+O)".
        if (*p == '&' && !after_tab) continue;
        (after_tab ? shortcut : label) += *p;
    }
    return shortcut.empty() ? label : label + " (" + shortcut + ")";
}

std::string header(const char* name) {
    // The literals around SHELFLOG_VERSION are joined to it by the compiler, so the macro has to
    // be a string literal, not a number or a variable.
    return std::string(".TH ") + name + " 1 \"" + DATE + "\" \"SHELFLog " SHELFLOG_VERSION "\" \"User Commands\"\n";
}

// Puts the menu commands, walked from the resource table, between two blocks of fixed text. The
// fixed text is already roff source and must not pass through roff(), which would escape its
// requests.
std::string shelflog_page() {
    std::string s = header("SHELFLOG");
    s += ".SH NAME\nshelflog \\- keep a catalogue of your books\n"
         ".SH SYNOPSIS\n.B shelflog\n"
         ".SH DESCRIPTION\n"
         "SHELFLog keeps a catalogue of books in a file of its own (extension \\fI.db\\fR): for each book a "
         "title, the author's last and first name, the publisher, a subject, the total pages, a location and "
         "comments. The main window shows the catalogue as a grid sorted by its leftmost column; the strip above "
         "it counts the books and holds the Add, Modify and Delete buttons and the search box, which moves the "
         "grid to the first book whose leftmost field starts with the text typed.\n"
         ".PP\nEvery change to a book is written to the catalogue at once. At every start the program shows its "
         "About box and reads \\fIconfig.dat\\fR from the current directory, which reopens the catalogue it "
         "names.\n"
         ".SH MENU COMMANDS\n";
    const MenuResource* menu = find_menu("SHELFLOG");
    // The latest text seen at each depth. Items come parent before child, so when a command is
    // reached the entries above it hold its parents.
    std::string path[4];
    // Without the menu resource the loop does not run, and the section keeps its heading but lists
    // nothing.
    for (int i = 0; menu != nullptr && i < menu->item_count; ++i) {
        const MenuItem& item = menu->items[i];
        // The depth test keeps the index within path's four entries; deeper items are left out of
        // the page.
        if (item.flags & MENU_SEPARATOR || item.depth >= 4) continue;
        path[item.depth] = menu_text(item.text);
        if (item.depth == 0) {
            s += ".SS " + roff(path[0]) + "\n";
            continue;
        }
        // A popup is no command and gets no line of its own, but its text is already in path for
        // the items below it.
        if (item.flags & MENU_POPUP) continue;
        std::string shown;
        // Depth 0 is left out because it is the section heading. Under it, "Sort" at depth 1 and
        // "Title" at depth 2 show as "Sort -> Title". The parts are escaped one by one, since
        // escaping the joined text would spoil the arrows.
        for (int d = 1; d <= item.depth; ++d) shown += (d > 1 ? " \\(-> " : "") + roff(path[d]);
        s += ".IP \\(bu 2\n" + shown + "\n";
    }
    s += ".SH KEYS\n"
         "Up and Down move the highlight; Page Up, Page Down, Home and End scroll; Enter modifies the "
         "highlighted book. A left double-click on a row modifies that book, a right double-click deletes it.\n"
         ".SH FILES\n"
         ".TP\n\\fIname\\fR.db\nA catalogue; the program holds it open for itself alone.\n"
         ".TP\n\\fIconfig.dat\\fR\nColours, font and the open catalogue's name, written by "
         "Configure \\(-> Save Configuration into the current directory.\n"
         ".SH SEE ALSO\n\\fBshelfdb\\fR(1)\n";
    return s;
}

// Follows the program's own tables for commands, import options, presets and exit codes, so an
// entry added to one of them appears here without a change; the prose between them has to be kept
// in step by hand.
std::string shelfdb_page() {
    std::string s = header("SHELFDB");
    s += ".SH NAME\nshelfdb \\- create, inspect, verify, import into, search and export SHELFLog catalogues\n"
         ".SH SYNOPSIS\n"
         ".B shelfdb\n[\\fB\\-\\-shared\\fR] \\fICOMMAND\\fR \\fIARGUMENTS\\fR...\n.br\n"
         ".B shelfdb\n\\fB\\-\\-help\\fR | \\fB\\-\\-version\\fR\n"
         ".SH DESCRIPTION\n"
         "\\fBshelfdb\\fR is the command-line companion of \\fBshelflog\\fR(1): one command per run on one "
         "catalogue file. Commands that only read (info, list, find, export, check, dump) also read a "
         "catalogue the user may not write.\n"
         ".SH OPTIONS\n"
         ".TP\n\\fB\\-\\-shared\\fR\nOpen the catalogue in shared access, so that several processes can use "
         "it at once; each operation waits while another process is in the middle of one.\n"
         ".TP\n\\fB\\-\\-help\\fR\nPrint the commands and exit.\n"
         ".TP\n\\fB\\-\\-version\\fR\nPrint the version and exit.\n"
         ".SH COMMANDS\n";
    for (int i = 0; i < shelfdb_command_count; ++i) {
        const ShelfdbCommand& c = shelfdb_commands[i];
        // The full stop is added here, so a summary in the table that ended with one would show
        // two.
        s += std::string(".TP\n\\fB") + c.name + "\\fR " + roff(c.arguments) + "\n" + roff(c.summary) + ".\n";
    }
    s += ".SH IMPORT OPTIONS\n";
    for (int i = 0; i < shelfdb_import_option_count; ++i)
        s += ".TP\n\\fB" + roff(shelfdb_import_options[i].name) + "\\fR\n" + roff(shelfdb_import_options[i].summary) +
             ".\n";
    s += ".SH IMPORT PRESETS\n"
         "Columns are found by name, ignoring case; other columns are ignored. A field fed by several columns "
         "takes the first that is not empty; the comments join them all. A file that starts with [ is read as "
         "our own JSON export. Every data row is accounted for: the summary's books, refused rows (each named "
         "with its line) and skipped duplicates add up to the rows of the file. A row is refused when it has "
         "another number of fields than the header, an empty or blank title, a page count with a letter, above "
         "9999 or below 0, or, with \\-\\-strict, a text longer than its field.\n";
    for (int source = 0; source < SOURCE_COUNT; ++source) {
        const BookSourceInfo& info = Book_Source(static_cast<BookSource>(source));
        // A source without a column table has nothing to list and gets no section.
        if (info.mappings == nullptr) continue;
        s += std::string(".SS ") + roff(info.title) + " (\\-\\-from " + info.name + ")\n";
        s += "Told from the columns ";
        for (int i = 0; i < info.signature_count; ++i) {
            std::string name = info.signature[i];  // "A|B": either
            // The inserted text holds no bar, so the search runs out: "A|B|C" becomes "A or B or
            // C".
            for (size_t bar; (bar = name.find('|')) != std::string::npos;) name.replace(bar, 1, " or ");
            s += std::string(i > 0 ? ", " : "") + roff(name);
        }
        // Each branch ends the sentence begun with "Told from the columns", so a further quoting
        // case needs its own full stop.
        s += info.quoting == QUOTING_NONE ? "; a quote is text.\n"
             : info.quoting == QUOTING_NONE_IF_TAB ? "; in a tab-separated file a quote is text.\n" : ".\n";
        for (int i = 0; i < info.mapping_count; ++i) {
            const ColumnMapping& m = info.mappings[i];
            std::string how;
            // There is no default: a rule not named here leaves the text empty, and its column
            // reads like a plain RULE_TEXT one.
            switch (m.rule) {
                case RULE_TEXT: break;
                case RULE_LAST_NAME: how = ", its first author's last name (\"Last, First\" or \"First Last\")"; break;
                case RULE_FIRST_NAME: how = ", its first author's first names"; break;
                case RULE_OTHER_AUTHORS:
                case RULE_LF_OTHERS:
                case RULE_FL_OTHERS: how = ", the authors after the first"; break;
                case RULE_LF_LAST: how = ", its first author's last name (\"Last, First\")"; break;
                case RULE_LF_FIRST: how = ", its first author's first names (\"Last, First\")"; break;
                case RULE_FL_LAST: how = ", its first author's last name (\"First Last, First Last\")"; break;
                case RULE_FL_FIRST: how = ", its first author's first names (\"First Last, First Last\")"; break;
                case RULE_ISBN: how = ", the digits of the ISBN"; break;
                case RULE_BEFORE_PAREN: how = ", the text before the first bracket or comma"; break;
                case RULE_HTML: how = ", without its HTML markup"; break;
            }
            // The label follows the rule's words, so RULE_ISBN with a label "ISBN" reads: the
            // digits of the ISBN, as "ISBN: ...".
            if (m.label != nullptr) how += std::string(", as \"") + m.label + ": ...\"";
            // The field value is the index into BOOK_CSV_COLUMNS, so the two must keep the same
            // order. The arrow points from the imported column to the book's field.
            s += ".IP \\(bu 2\n" + roff(BOOK_CSV_COLUMNS[m.field]) + " \\(<- " + roff(m.column) + roff(how) + "\n";
        }
    }
    s += ".SH EXIT STATUS\n";
    for (int i = 0; i < shelfdb_exit_code_count; ++i)
        s += ".TP\n" + std::to_string(shelfdb_exit_codes[i].code) + "\n" + roff(shelfdb_exit_codes[i].meaning) + ".\n";
    s += ".SH SEE ALSO\n\\fBshelflog\\fR(1)\n";
    return s;
}

bool write(const std::string& name, const std::string& text) {
    // Binary mode keeps each line end a single newline byte on Windows too. An existing page is
    // emptied at this point, before the new text is known to fit.
    FILE* f = std::fopen(name.c_str(), "wb");
    if (f == nullptr) return false;
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // fclose stands first so that the file is closed even after a short write. Its result counts
    // as well, because buffered bytes may only reach the disk, and fail, there.
    return std::fclose(f) == 0 && ok;
}

}  // namespace

// Exit status 2 means wrong usage and 1 a page that could not be written, so a build step can tell
// them apart.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_man DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    // DIR must exist already, as fopen creates no directories. A failure on the first page skips
    // the second, and a failure on the second leaves the first in place.
    if (!write(dir + "/shelflog.1", shelflog_page()) || !write(dir + "/shelfdb.1", shelfdb_page())) {
        std::fprintf(stderr, "make_man: cannot write the pages into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
