// The complete report: every book in title order as a block of five lines with all eight fields,
// three empty lines between books. A line longer than the page is wide continues on the lines below
// it, indented to its first value, so that a block may take more than five lines. A page holds the
// title line (line 0) and books from line 2 on, as many as end, with the three lines after them, no
// lower than line L - 3 (at least one); a full page's footer stands on the line where its next
// book would have started, the last page's on line L - 1. With five-line books that is
// (L - 5) / 8 books a page and the footer on line B = 8 * ((L - 5) / 8) + 2.
#include <cstdio>
#include <cstring>

#include "books/book_record.h"
#include "features/reports.h"
#include "features/reports_job.h"

namespace {

constexpr int FIRST_BOOK_LINE = 2;
constexpr int BOOK_LINES = 5;
constexpr int BOOK_GAP = 3;          // empty lines after a book
constexpr int BOTTOM_LINES = 3;      // lines of a page below the last book's gap

constexpr const char* FIRST_ERROR_TEXT = "Error Seq'ing FIRST in Compete_Report";
constexpr const char* READ_ERROR_TEXT = "Error Reading in Complete_Report";

// The book's five lines, each wrapped to the page; a continuation is indented to its line's first
// value (the width of its first label).
std::vector<std::string> book_block(const ReportPage& page, const BookRecord& b) {
    char text[BOOK_LINES][REPORT_LINE_SIZE];
    std::snprintf(text[0], sizeof text[0], "  TITLE : %s", b.title);
    std::snprintf(text[1], sizeof text[1], "  FIRST : %s    LAST : %s", b.author_first, b.author_last);
    std::snprintf(text[2], sizeof text[2], "  PUBLISHER : %s    SUBJECT : %s", b.publisher, b.subject);
    std::snprintf(text[3], sizeof text[3], "  PAGES : %s    LOCATION : %s", b.pages, b.location);
    std::snprintf(text[4], sizeof text[4], "  COMMENTS : %s", b.comments);
    std::vector<std::string> block;
    for (const char* line : text) {
        const int indent = static_cast<int>(std::strchr(line, ':') - line) + 2;
        for (std::string& part : Wrap_Report_Line(line, indent, page.columns)) block.push_back(std::move(part));
    }
    return block;
}

void no_page_top(const void*, DeviceContext*, const ReportPage&) {}
int current_book_lines(const void*, const ReportPage& page) { return static_cast<int>(book_block(page, current_book).size()); }
void print_current_book(const void*, DeviceContext* dc, const ReportPage& page, int line) {
    for (const std::string& text : book_block(page, current_book)) text_out(dc, 0, Line_Top(page, line++), text.c_str(), -1);
}

}  // namespace

int Complete_Report(Window* owner, const ReportSource& source) {
    if (source.count <= 0 || source.file_name == nullptr || source.file_name[0] == '\0') return 0;

    ReportJob job;
    if (!Begin_Report_Job(source.grid_window, job)) return 1;
    if (!Start_Report_Document(source.grid_window, job, ReportPitch::Complete)) return 0;
    const ReportPage& page = job.page;
    return Print_Report_Pages(owner, job, source,
                              ReportPaging{KEY_TITLE, FIRST_BOOK_LINE, BOOK_GAP, BOOK_LINES, page.lines - BOTTOM_LINES,
                                           page.lines - 1, 0, FIRST_ERROR_TEXT, READ_ERROR_TEXT, no_page_top,
                                           current_book_lines, print_current_book, nullptr});
}
