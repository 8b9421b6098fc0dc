// The complete report: every book in title order as a block of five lines with all eight fields,
// three empty lines between books. A page holds the title line (line 0) and (L - 5) / 8 books from
// line 2 on, at least one; a full page's footer stands on line B = 8 * ((L - 5) / 8) + 2, the last
// page's on line L - 1.
#include <cstdio>

#include "books/book_record.h"
#include "features/reports.h"
#include "features/reports_job.h"

namespace {

constexpr int FIRST_BOOK_LINE = 2;
constexpr int BOOK_LINES = 5;
constexpr int BOOK_STRIDE = 8;   // five lines and three empty ones

constexpr const char* FIRST_ERROR_TEXT = "Error Seq'ing FIRST in Compete_Report";
constexpr const char* READ_ERROR_TEXT = "Error Reading in Complete_Report";

void print_book(DeviceContext* dc, const ReportPage& page, const BookRecord& b, int line) {
    char text[BOOK_LINES][REPORT_LINE_SIZE];
    std::snprintf(text[0], sizeof text[0], "  TITLE : %s", b.title);
    std::snprintf(text[1], sizeof text[1], "  FIRST : %s    LAST : %s", b.author_first, b.author_last);
    std::snprintf(text[2], sizeof text[2], "  PUBLISHER : %s    SUBJECT : %s", b.publisher, b.subject);
    std::snprintf(text[3], sizeof text[3], "  PAGES : %s    LOCATION : %s", b.pages, b.location);
    std::snprintf(text[4], sizeof text[4], "  COMMENTS : %s", b.comments);
    for (int i = 0; i < BOOK_LINES; ++i) text_out(dc, 0, Line_Top(page, line + i), text[i], -1);
}

void no_page_top(const void*, DeviceContext*, const ReportPage&) {}
void print_current_book(const void*, DeviceContext* dc, const ReportPage& page, int line) {
    print_book(dc, page, current_book, line);
}

}  // namespace

int Complete_Report(Window* owner, const ReportSource& source) {
    if (source.count <= 0 || source.file_name == nullptr || source.file_name[0] == '\0') return 0;

    ReportJob job;
    if (!Begin_Report_Job(source.grid_window, job)) return 1;
    if (!Start_Report_Document(source.grid_window, job, ReportPitch::Complete)) return 0;
    const ReportPage& page = job.page;
    // (L - 5) / 8 truncates toward zero, so a page too short for a whole block still takes one book.
    const int footer_line = BOOK_STRIDE * ((page.lines - BOOK_LINES) / BOOK_STRIDE) + FIRST_BOOK_LINE;
    return Print_Report_Pages(owner, job, source,
                              ReportPaging{KEY_TITLE, FIRST_BOOK_LINE, BOOK_STRIDE, footer_line, page.lines - 1, 0,
                                           FIRST_ERROR_TEXT, READ_ERROR_TEXT, no_page_top, print_current_book,
                                           nullptr});
}
