// The five list reports: one line per book in the order of one key, up to three cells a line, each
// cell optionally boxed. A page holds the title line (line 0), the heading (line 2), books on lines
// 3 to L - 2 and its footer on line L - 1; the last page's footer stands on line L.
#include <cstring>

#include "books/book_record.h"
#include "features/reports.h"
#include "features/reports_job.h"
#include "features/reports_list.h"

namespace {

constexpr int MAX_CELLS = 3;
constexpr int HEADING_LINE = 2;
constexpr int FIRST_BOOK_LINE = 3;
constexpr int CELL_GAP = 1;   // blank characters at the end of every cell

constexpr const char* GRID_QUESTION_TEXT = "Print Report with a Grid?";
constexpr const char* GRID_QUESTION_CAPTION = "Grid Setup";
constexpr const char* FIRST_ERROR_TEXT = "Error Seq'ing FIRST in Print_Report";
constexpr const char* READ_ERROR_TEXT = "Error Reading in Print_Report";

struct ReportCell {
    int characters;   // the widest field the cell holds, in average character widths
    int field;        // BookRecord field index
};

struct ListReport {
    int command;
    int16_t key;
    const char* heading;
    int cells;
    ReportCell cell[MAX_CELLS];
};

// Field indexes of BookRecord.
enum : int { F_TITLE = 0, F_LAST = 1, F_FIRST = 2, F_PUBLISHER = 3, F_SUBJECT = 4, F_LOCATION = 6 };

constexpr ListReport list_reports[] = {
    {REPORT_TITLE_FIRST_LAST, KEY_TITLE, "                TITLE                       FIRST           LAST", 3,
     {{40, F_TITLE}, {15, F_FIRST}, {15, F_LAST}}},
    {REPORT_AUTHOR_TITLE, KEY_AUTHOR_LAST, "      LAST           FIRST                     TITLE", 3,
     {{15, F_LAST}, {15, F_FIRST}, {40, F_TITLE}}},
    {REPORT_PUBLISHER_TITLE, KEY_PUBLISHER, "   PUBLISHER                   TITLE", 2, {{15, F_PUBLISHER}, {40, F_TITLE}}},
    {REPORT_SUBJECT_TITLE, KEY_SUBJECT, "         SUBJECT                          TITLE", 2, {{25, F_SUBJECT}, {40, F_TITLE}}},
    {REPORT_LOCATION_TITLE, KEY_LOCATION, "         LOCATION                         TITLE", 2, {{25, F_LOCATION}, {40, F_TITLE}}},
};

const ListReport* find_report(int command) {
    for (const ListReport& r : list_reports)
        if (r.command == command) return &r;
    return nullptr;
}

}  // namespace

// Cell i's box starts after the widths of the cells before it and 2E for each of their margins; its
// text is E further in and E lower. A box is one character wider than its field, so that a field
// that fills its cell stays a blank apart from the next one, with or without the boxes.
bool Print_List_Line(DeviceContext* dc, const ReportPage& page, int command, const BookRecord& book, int line,
                     bool boxes) {
    const ListReport* report = find_report(command);
    if (report == nullptr) return false;
    const int top = Line_Top(page, line);
    int x = 0;
    for (int i = 0; i < report->cells; ++i) {
        const ReportCell& cell = report->cell[i];
        const int width = cell.characters + CELL_GAP;
        if (boxes) Draw_Cell_Box(dc, page, x, top, width);
        text_out(dc, x + page.leading, top + page.leading, Book_Field(&book, cell.field), -1);
        x += width * page.char_width + 2 * page.leading;
    }
    return true;
}

namespace {

struct ListPrinting {
    const ListReport* report;
    bool boxes;
};

void print_heading(const void* context, DeviceContext* dc, const ReportPage& page) {
    text_out(dc, 0, Line_Top(page, HEADING_LINE), static_cast<const ListPrinting*>(context)->report->heading, -1);
}

int one_line(const void*, const ReportPage&) { return 1; }

void print_current_line(const void* context, DeviceContext* dc, const ReportPage& page, int line) {
    const ListPrinting& printing = *static_cast<const ListPrinting*>(context);
    Print_List_Line(dc, page, printing.report->command, current_book, line, printing.boxes);
}

// Everything of a list report after the checks, while the hourglass shows.
int run_list_report(Window* owner, const ListReport& report, const ReportSource& source) {
    ReportJob job;
    if (!Begin_Report_Job(source.grid_window, job)) return 1;
    const bool boxes = message_box(owner, GRID_QUESTION_TEXT, GRID_QUESTION_CAPTION, MB_YESNO | MB_ICONQUESTION) == IDYES;
    if (!Start_Report_Document(source.grid_window, job, ReportPitch::List)) return 0;
    const ReportPage& page = job.page;
    const ListPrinting printing{&report, boxes};
    // The last page's footer stands one line below a full page's.
    return Print_Report_Pages(owner, job, source,
                              ReportPaging{report.key, FIRST_BOOK_LINE, 0, 1, page.lines - 1, page.lines, page.leading,
                                           FIRST_ERROR_TEXT, READ_ERROR_TEXT, print_heading, one_line,
                                           print_current_line, &printing});
}

}  // namespace

int Print_Report(Window* owner, int command, const ReportSource& source) {
    const ListReport* report = find_report(command);
    if (report == nullptr || source.count <= 0 || source.file_name == nullptr || source.file_name[0] == '\0') return 0;
    const Cursor previous = set_cursor(CURSOR_WAIT);
    const int result = run_list_report(owner, *report, source);
    set_cursor(previous);
    return result;
}
